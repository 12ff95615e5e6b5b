#!/usr/bin/env python3
"""Stops the example program with an ending signal in the middle of its saves, again and again,
and checks that each stop leaves a whole state behind.

  interrupted_saves.py QUORVEL DIR

- convert to HTML over an older page: each signal (SIGTERM, SIGINT, SIGHUP, SIGQUIT) comes the
  moment the new page takes the old one's name, or at a random moment of the save. Afterwards the
  folder holds the old page and nothing new, or the new page with every picture it refers to and
  the program ended as done (exit code 0: a signal after the rename waits); never a temporary file.
- render over the older pictures of the same names: the signal comes at a set point of the program
  (QUORVEL_TEST_SIGNAL: once a page is written, once a page is put in place, once all are), the
  moment a new picture appears, or at a random moment. Afterwards the folder holds the older
  pictures as they were (the render was stopped: ended by the signal) or every new one (it ended
  first: exit code 0), never a mix and never a temporary file. The set points make the outcome
  certain: before the pictures are put in place a signal stops the render, after it the render
  ends as if none came.

Each run is bounded in time and the runs in number. Exit code 0 when every stop left a whole
state, 1 otherwise (each failure printed), 2 when the program could not be run at all.
"""
import os
import random
import re
import resource
import shutil
import signal
import struct
import subprocess
import sys
import time
import zlib

RUNS = 8          # of each kind
LIMIT = 120       # seconds one run may take
PICTURES = 200
SIGNALS = (signal.SIGTERM, signal.SIGQUIT, signal.SIGINT, signal.SIGHUP)


def png(r, g, b):
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 1, 1, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(bytes([0, r, g, b]))) + chunk(b'IEND', b''))


def write_inputs(folder):
    """An RTF document of PICTURES different pictures, and a text of many pages."""
    with open(os.path.join(folder, 'pictures.rtf'), 'w', encoding='ascii') as f:
        f.write('{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 ')
        for i in range(PICTURES):
            f.write('Picture %d {\\pict\\pngblip\\picw1\\pich1\\picwgoal288\\pichgoal288 %s}\\par\n'
                    % (i, png(i, 255 - i, (7 * i) % 256).hex()))
        f.write('}')
    with open(os.path.join(folder, 'pages.txt'), 'w', encoding='ascii') as f:
        f.write('A line of text that fills the pages one after the other.\n' * 600)
    with open(os.path.join(folder, 'old.txt'), 'w', encoding='ascii') as f:
        f.write('The older page.\n')
    with open(os.path.join(folder, 'older-pages.txt'), 'w', encoding='ascii') as f:
        f.write('An older line.\n' * 300)


def no_core():
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def start(quorvel, args, cwd, env=None):
    return subprocess.Popen([quorvel] + args, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                            preexec_fn=no_core, env=env)


def stop_when(proc, ready, sig, delay):
    """Sends SIG as soon as READY() holds (polling), or after DELAY seconds when DELAY is set.
    Returns the program's exit code (negative: ended by a signal)."""
    begun = time.monotonic()
    while proc.poll() is None and time.monotonic() - begun < LIMIT:
        if (delay is not None and time.monotonic() - begun >= delay) or (delay is None and ready()):
            proc.send_signal(sig)
            break
    try:
        proc.wait(timeout=LIMIT)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()
        return None
    return proc.returncode


def listing(folder):
    found = set()
    for root, _, files in os.walk(folder):
        for name in files:
            found.add(os.path.relpath(os.path.join(root, name), folder))
    return found


def referenced(page):
    with open(page, encoding='utf-8', errors='replace') as f:
        # The value quoted or not, as a page may write it.
        return {next(v for v in m if v) for m in re.findall(r'<img[^>]*?\bsrc=(?:"([^"]+)"|\'([^\']+)\'|([^\s>]+))',
                                                                f.read())}


def check_save(quorvel, work, run, rng, failures):
    folder = os.path.join(work, 'save-%d' % run)
    os.makedirs(folder)
    for name in ('pictures.rtf', 'old.txt'):
        shutil.copy(os.path.join(work, name), folder)
    if subprocess.run([quorvel, 'convert', 'old.txt', 'out.html'], cwd=folder, capture_output=True).returncode:
        print('the older page could not be made')
        return False
    before = listing(folder)
    with open(os.path.join(folder, 'out.html'), 'rb') as f:
        old = f.read()
    inode = os.stat(os.path.join(folder, 'out.html')).st_ino
    sig = SIGNALS[run % len(SIGNALS)]

    def replaced():
        try:
            return os.stat(os.path.join(folder, 'out.html')).st_ino != inode
        except OSError:
            return False
    # Even runs: the moment the new page takes the old one's name; odd runs: a random moment; the
    # last run: the set point just after the save (QUORVEL_TEST_SIGNAL), where the outcome is certain.
    delay = None if run % 2 == 0 else rng.uniform(0.0, 1.5)
    point = run == RUNS - 1
    env = dict(os.environ, QUORVEL_TEST_SIGNAL='saved:%d' % sig) if point else None
    proc = start(quorvel, ['convert', 'pictures.rtf', 'out.html'], folder, env)
    rc = proc.wait(timeout=LIMIT) if point else stop_when(proc, replaced, sig, delay)
    what = 'save run %d (%s, %s)' % (run, signal.Signals(sig).name,
                                      'just after the save' if point else
                                      'at the rename' if delay is None else 'after %.2f s' % delay)
    if rc is None:
        failures.append(what + ': did not end')
        return True
    after = listing(folder)
    temporary = sorted(n for n in after if os.path.basename(n).startswith('.quorvel-'))
    if temporary:
        failures.append('%s: left temporary files %s' % (what, temporary))
    with open(os.path.join(folder, 'out.html'), 'rb') as f:
        page = f.read()
    if page == old:
        if point:
            failures.append('%s: the save was done, but the old page is there' % what)
        if after != before:
            failures.append('%s: the old page stayed, but beside it now %s' % (what, sorted(after - before)))
    else:
        pictures = referenced(os.path.join(folder, 'out.html'))
        missing = sorted(p for p in pictures if not os.path.exists(os.path.join(folder, p)))
        if len(pictures) != PICTURES or missing:
            failures.append('%s (exit %s): the new page refers to %d pictures, %d of them missing'
                            % (what, rc, len(pictures), len(missing)))
        # A whole new page is a finished conversion: a signal that came once it was in place waits,
        # and the program does not report it as stopped.
        if rc != 0:
            failures.append('%s: the new page is whole, but the program ended as stopped (exit %s)' % (what, rc))
    print('%s: exit %s, %s page' % (what, rc, 'old' if page == old else 'new'))
    return True


def pictures(folder):
    """The page pictures and temporary files in FOLDER, by name, with their bytes."""
    found = {}
    for name in listing(folder):
        if name.endswith('.png') or os.path.basename(name).startswith('.quorvel-'):
            with open(os.path.join(folder, name), 'rb') as f:
                found[name] = f.read()
    return found


def check_render(quorvel, work, run, point, rng, failures):
    """POINT: a set point of the program to signal at, or None for the first picture's appearing
    (even runs) or a random moment (odd runs)."""
    folder = os.path.join(work, 'render-%s-%d' % (point or 'timed', run))
    os.makedirs(folder)
    shutil.copy(os.path.join(work, 'pages.txt'), folder)
    shutil.copy(os.path.join(work, 'older-pages.txt'), folder)
    if subprocess.run([quorvel, 'render', 'older-pages.txt', 'p%d.png', '--dpi', '20'], cwd=folder,
                      capture_output=True).returncode:
        failures.append('the older pages could not be made')
        return
    older = pictures(folder)
    inode = os.stat(os.path.join(folder, 'p1.png')).st_ino
    sig = SIGNALS[run % len(SIGNALS)]
    env = dict(os.environ)
    delay = None
    if point:
        env['QUORVEL_TEST_SIGNAL'] = '%s:%d' % (point, sig)
        when = 'at ' + point
    elif run % 2 == 0:
        when = 'at the first new page'
    else:
        delay = rng.uniform(0.0, 2.0)
        when = 'after %.2f s' % delay

    def replaced():
        try:
            return os.stat(os.path.join(folder, 'p1.png')).st_ino != inode
        except OSError:
            return False
    proc = start(quorvel, ['render', 'pages.txt', 'p%d.png', '--dpi', '20'], folder, env)
    rc = proc.wait(timeout=LIMIT) if point else stop_when(proc, replaced, sig, delay)
    what = 'render run %d (%s, %s)' % (run, signal.Signals(sig).name, when)
    if rc is None:
        failures.append(what + ': did not end')
        return
    after = pictures(folder)
    temporary = sorted(n for n in after if os.path.basename(n).startswith('.quorvel-'))
    new = [n for n in after if n not in older or after[n] != older[n]]
    if temporary:
        failures.append('%s: left temporary files %s' % (what, temporary))
    if rc != 0 and after != older:
        failures.append('%s: stopped (exit %s), but the older pages are not all there as they were: %s'
                        % (what, rc, sorted(new)))
    if rc == 0 and (len(new) != len(after) or 'p1.png' not in after):
        failures.append('%s: ended, but %d of the %d pages are older ones'
                        % (what, len(after) - len(new), len(after)))
    if point == 'page-written' and rc != -sig:
        failures.append('%s: not stopped by the signal before its pages were in place (exit %s)' % (what, rc))
    if point in ('page-committed', 'done') and rc != 0:
        failures.append('%s: a signal after the pages were in place stopped the render (exit %s)' % (what, rc))
    print('%s: exit %s, %s pages' % (what, rc, 'new' if rc == 0 else 'older'))


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    quorvel, work = os.path.abspath(argv[1]), os.path.abspath(argv[2])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    write_inputs(work)
    rng = random.Random(4711)
    failures = []
    for run in range(RUNS):
        if not check_save(quorvel, work, run, rng, failures):
            return 2
    for point in ('page-written', 'page-committed', 'done'):
        for run in range(len(SIGNALS)):
            check_render(quorvel, work, run, point, rng, failures)
    for run in range(RUNS):
        check_render(quorvel, work, run, None, rng, failures)
    for failure in failures:
        print('FAILED: ' + failure)
    if not failures:
        shutil.rmtree(work, ignore_errors=True)
        print('every stop left a whole state')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
