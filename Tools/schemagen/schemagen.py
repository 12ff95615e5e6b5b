#!/usr/bin/env python3
"""Generates the schema classes and enumeration tables of one schema unit.

Input: a description file (see README.md in this folder). Output, into OUTDIR/xsbgen/:
  <unit>_enums.h, <unit>_enums.cpp   enumeration types, value tables, registry keys
  <unit>.h                           the classes of the unit
  <unit>_<n>.cpp                     the class tables and operations, a few dozen classes each
  <unit>_index.cpp                   the list of the unit's class descriptions

  schemagen.py UNIT.txt OUTDIR          generate (files are rewritten only when they change)
  schemagen.py --outputs UNIT.txt       print the names of the files it would write
  schemagen.py --hash NAME...           print hash A and hash B of each name
"""
import os
import re
import sys

MASK = 0xFFFFFFFF


def hash_a(name):
    """Byte sum of the UTF-8 bytes, wrapping at 32 bits."""
    return sum(name.encode('utf-8')) & MASK


def hash_b(name):
    """h = h * a + c, a = a * 378551, starting with h = 0 and a = 63689, over the bytes."""
    h, a = 0, 63689
    for c in name.encode('utf-8'):
        h = (h * a + c) & MASK
        a = (a * 378551) & MASK
    return h


def cap(text):
    return text[:1].upper() + text[1:]


class DescError(Exception):
    pass


class Enum:
    def __init__(self, name, prefix, values, keys='capital', width=16, keytexts=None, table=True, keygroup=False):
        self.name, self.prefix, self.values = name, prefix, values
        self.keys, self.width, self.keytexts = keys, width, keytexts
        self.table, self.keygroup = table, keygroup

    def idents(self):
        """C++ enumerator names."""
        if self.keytexts:
            return [self.prefix + k for k in self.keytexts]
        return [self.prefix + cap(v) for v in self.values]

    def registry_keys(self):
        if self.keys in ('none', 'core'):
            return []
        if self.keytexts:
            return [self.prefix + k for k in self.keytexts]
        if self.keys == 'asis':
            return [self.prefix + v for v in self.values]
        return [self.prefix + cap(v) for v in self.values]


class ValueType:
    def __init__(self, name, ops, ptr=None, start=None):
        self.name, self.ops, self.ptr, self.start = name, ops, ptr, start


class Attr:
    def __init__(self, name, kind, default=None, field=None, always=False, reset=False, write_as=None, byte=False, short=False, long=False):
        self.name, self.kind, self.default = name, kind, default
        self.field, self.always, self.reset = field, always, reset
        self.write_as = write_as
        # A hexadecimal value's width in bytes (one, two, four): written with that many digit pairs.
        self.byte, self.short, self.long = byte, short, long


class Child:
    def __init__(self, name, cls, kind, ctor=False, cond=False, write=None, field=None):
        self.name, self.cls, self.kind = name, cls, kind
        self.ctor, self.cond, self.write, self.field = ctor, cond, write, field


class Class:
    def __init__(self, name, opts, line):
        self.name, self.opts, self.line = name, opts, line
        self.attrs, self.children, self.methods, self.members = [], [], [], []
        self.inlines = []  # (position in children, group name) of "&GROUP" lines


class Unit:
    def __init__(self):
        self.name = None
        self.namespace = None
        self.includes = []
        self.uses = []
        self.enums = []
        self.valuetypes = {}
        self.classes = []
        self.chunk = 40
        self.omitdefaults = False
        self.dispatch = 'A'
        self.writeall = False
        self.hashsamples = []


def field_of_element(name):
    prefix, _, local = name.rpartition(':')
    special = {'a': 'FA_', 'v': 'FV_', 'o': 'FO_'}
    return special.get(prefix, 'F') + cap(local)


def parse(path):
    unit = Unit()
    current = None
    with open(path, encoding='utf-8') as f:
        lines = f.readlines()
    for number, raw in enumerate(lines, 1):
        line = raw.split('#', 1)[0].rstrip()
        if not line.strip():
            continue
        where = f'{path}:{number}'
        indented = line[0] in ' \t'
        words = line.split()
        try:
            if indented:
                if current is None:
                    raise DescError('indented line outside a class')
                parse_member(current, words)
                continue
            current = None
            head = words[0]
            if head == 'unit':
                unit.name = words[1]
                opts = dict(w.split('=', 1) if '=' in w else (w, '1') for w in words[2:])
                unit.namespace = opts.get('namespace')
                unit.chunk = int(opts.get('chunk', unit.chunk))
                unit.omitdefaults = 'omitdefaults' in opts
                unit.dispatch = opts.get('dispatch', 'A')
                unit.writeall = 'writeall' in opts
            elif head == 'include':
                unit.includes.append(words[1].strip('"'))
            elif head == 'uses':
                unit.uses.extend(words[1:])
            elif head == 'valuetype':
                opts = dict(w.split('=', 1) for w in words[2:])
                unit.valuetypes[words[1]] = ValueType(words[1], opts['ops'], opts.get('ptr'), opts.get('start'))
            elif head in ('enum', 'keygroup'):
                unit.enums.append(parse_enum(words, head == 'keygroup'))
            elif head == 'hashsamples':
                unit.hashsamples.extend(words[1:])
            elif head in ('class', 'group'):
                opts = words[2:]
                if head == 'group':
                    opts = ['group'] + opts
                current = Class(words[1], parse_opts(opts), where)
                unit.classes.append(current)
            else:
                raise DescError(f'unknown line "{head}"')
        except (DescError, IndexError, ValueError) as e:
            raise DescError(f'{where}: {e}') from None
    if not unit.name or not unit.namespace:
        raise DescError(f'{path}: missing "unit NAME namespace=NS"')
    resolve_inlines(unit)
    return unit


def resolve_inlines(unit):
    """Copies the members of each "&GROUP" line's class in place of the line."""
    by_name = {c.name: c for c in unit.classes}
    for c in unit.classes:
        for pos, name in reversed(c.inlines):
            src = by_name.get(name)
            if src is None:
                raise DescError(f'{c.line}: unknown class {name} to inline')
            if src.inlines:
                raise DescError(f'{c.line}: {name} inlines others itself')
            c.children[pos:pos] = list(src.children)
        c.inlines = []


def parse_opts(words):
    opts = {}
    for w in words:
        k, _, v = w.partition('=')
        opts[k] = v if v else True
    return opts


def parse_enum(words, keygroup):
    if ':' not in words:
        raise DescError('enumeration without ":"')
    colon = words.index(':')
    head, values = words[1:colon], words[colon + 1:]
    if keygroup:
        prefix = head[0]
        return Enum('KeyGroup_' + prefix, prefix, values, keys='asis', table=True, keygroup=True)
    name, prefix = head[0], head[1]
    opts = parse_opts(head[2:])
    keytexts = opts['keytexts'].split(',') if 'keytexts' in opts else None
    if keytexts and len(keytexts) != len(values):
        raise DescError(f'{name}: {len(keytexts)} key texts for {len(values)} values')
    return Enum(name, prefix, values, keys=opts.get('keys', 'capital'), width=int(opts.get('width', 16)),
                keytexts=keytexts, table='notable' not in opts)


def parse_member(cls, words):
    first = words[0]
    opts = parse_opts(words[2:]) if len(words) > 2 else {}
    if first == 'method':
        cls.methods.append(' '.join(words[1:]))
        return
    if first == 'member':
        cls.members.append(' '.join(words[1:]))
        return
    if first.startswith('@'):
        default = None
        rest = []
        for w in words[2:]:
            if w.startswith('='):
                default = w[1:]
            else:
                rest.append(w)
        o = parse_opts(rest)
        cls.attrs.append(Attr(first[1:], words[1], default, o.get('field'), 'always' in o, 'reset' in o,
                              o.get('as'), 'byte' in o, 'short' in o, 'long' in o))
    elif first.startswith('&'):
        cls.inlines.append((len(cls.children), first[1:]))
    elif first.startswith('~'):
        gopts = parse_opts(words[1:])
        if 'field' not in gopts:
            raise DescError(f'ordered content {first} needs field=')
        cls.children.append(Child('', first[1:], 'seq', field=gopts['field']))
    elif first.startswith('+'):
        gopts = parse_opts(words[1:])
        cls.children.append(Child('', first[1:], 'group', ctor=True, field=gopts.get('field')))
    else:
        kind = 'list' if first.endswith('*') else 'single'
        name = first.rstrip('*')
        cls.children.append(Child(name, words[1], kind, ctor='ctor' in opts, cond='cond' in opts,
                                  write=opts.get('write'), field=opts.get('field')))


# ---------------------------------------------------------------------------------------------
# Checking and resolving

class Model:
    """A unit with the units it uses: enumerations, value types and classes by name."""

    def __init__(self, unit, used):
        self.unit = unit
        self.enums, self.valuetypes, self.classes = {}, {}, {}
        self.owner = {}
        for u in used + [unit]:
            for e in u.enums:
                if not e.keygroup:
                    self.enums[e.name] = e
                    self.owner[e.name] = u
            for v in u.valuetypes.values():
                self.valuetypes[v.name] = v
                self.owner[v.name] = u
            for c in u.classes:
                self.classes[c.name] = c
                self.owner[c.name] = u

    def qualified(self, name, owner=None):
        u = self.owner[owner or name]
        return name if u is self.unit else f'::{u.namespace}::{name}'


def check(model):
    unit = model.unit
    seen = {}
    for e in unit.enums:
        if e.keygroup:
            continue
        for ident in e.idents():
            if not re.match(r'^[A-Za-z_]\w*$', ident):
                raise DescError(f'{e.name}: "{ident}" is not an identifier')
            if ident in seen:
                raise DescError(f'{e.name}: {ident} also in {seen[ident]}')
            seen[ident] = e.name
    keys = {}
    for e in unit.enums:
        for k in e.registry_keys():
            if k.lower() in keys:
                raise DescError(f'registry key {k} twice ({keys[k.lower()]})')
            keys[k.lower()] = e.name
    names = set()
    for c in unit.classes:
        if c.name in names:
            raise DescError(f'{c.line}: class {c.name} twice')
        names.add(c.name)
        if c.opts.get('extends') and c.opts['extends'] not in model.classes:
            raise DescError(f'{c.line}: unknown base class {c.opts["extends"]}')
        for a in c.attrs:
            kind = a.kind
            if kind.startswith('enum:'):
                if kind[5:] not in model.enums:
                    raise DescError(f'{c.line}: unknown enumeration {kind[5:]}')
            elif kind not in ATTR_KINDS and kind not in model.valuetypes:
                raise DescError(f'{c.line}: unknown attribute type {kind}')
        for ch in c.children:
            if ch.cls not in model.classes:
                raise DescError(f'{c.line}: unknown class {ch.cls}')


ATTR_KINDS = {
    'int': ('int32_t', 'xakInt'),
    'hex': ('int32_t', 'xakHex'),
    'float': ('double', 'xakFloat'),
    'bool': ('uint8_t', 'xakBool'),
    'booltrue': ('uint8_t', 'xakBool' + 'True'),
    'string': ('std::string', 'xakString'),
}


def attr_field(a):
    if a.field:
        return a.field
    prefix, _, local = a.name.rpartition(':')
    return ('FO_' if prefix == 'o' else 'F') + cap(local)


def child_field(ch, model):
    if ch.field:
        return ch.field
    if ch.kind == 'group':
        return 'FEG_' + ch.cls[4:] if ch.cls.startswith('TEG_') else 'F' + ch.cls
    base = field_of_element(ch.name)
    return base + 'XsbList' if ch.kind == 'list' else base


def child_type(ch, model):
    cls = model.qualified(ch.cls)
    return cls + 'XsbList' if ch.kind in ('list', 'seq') else cls


def attr_cpp_type(a, model):
    if a.kind.startswith('enum:'):
        return model.qualified(a.kind[5:])
    if a.kind in ATTR_KINDS:
        return ATTR_KINDS[a.kind][0]
    return model.qualified(a.kind)


def attr_start(a, model, cls):
    """The C++ initialiser of the attribute's start value (its default, else its absent value),
    or None when Init sets it (the value types)."""
    has, dflt = attr_default(a, model, cls)
    if a.kind.startswith('enum:'):
        e = model.enums[a.kind[5:]]
        absent = '255' if e.width == 8 else '65535'
        return f'static_cast<{model.qualified(e.name)}>({dflt if has else absent})'
    if a.kind in ('int', 'hex', 'bool', 'booltrue'):
        absent = {'int': 'XSB_ABSENT_INT', 'hex': 'XSB_ABSENT_HEX'}.get(a.kind, 'XSB_ABSENT_BOOL')
        return dflt if has else absent
    if a.kind == 'float':
        return dflt if has else 'XsbAbsentFloat()'
    if a.kind == 'string':
        return ''
    vt = model.valuetypes.get(a.kind)
    return vt.start if vt else None


def attr_default(a, model, cls):
    """(has default, C++ double literal)"""
    if a.default is None:
        return False, '0'
    if a.kind.startswith('enum:'):
        e = model.enums[a.kind[5:]]
        idents = e.idents()
        if a.default in idents:
            return True, str(idents.index(a.default))
        if a.default in e.values:
            return True, str(e.values.index(a.default))
        raise DescError(f'{cls.line}: {a.default} is not a value of {e.name}')
    if a.kind in ('int', 'hex', 'bool', 'booltrue'):
        return True, str(int(a.default, 0))
    if a.kind == 'float':
        return True, repr(float(a.default))
    raise DescError(f'{cls.line}: attribute {a.name} of type {a.kind} cannot have a default')


# ---------------------------------------------------------------------------------------------
# Emitting

HEADER_NOTE = '// Generated by Tools/schemagen from {src}; do not edit.\n'


def c_str(text):
    return '"' + text.replace('\\', '\\\\').replace('"', '\\"') + '"'


def emit_enums_h(unit, src):
    out = ['#pragma once', HEADER_NOTE.format(src=src).rstrip(), '#include <cstdint>', '#include <string_view>', '',
           '#include "foundation/xsbKDNCommon.h"', '', f'namespace {unit.namespace} {{', '',
           'using namespace ::kdn;', '']
    for e in unit.enums:
        if e.keygroup:
            out.append(f'extern const TXsbEnumInfo {e.name};')
            continue
        base = 'uint8_t' if e.width == 8 else 'uint16_t'
        out.append(f'enum {e.name} : {base} {{ ' + ', '.join(e.idents()) + ' };')
        if e.table:
            out.append(f'extern const std::string_view Str{e.name}[{len(e.values)}];')
            out.append(f'extern const TXsbEnumInfo EnumInfo_{e.name};')
    tables = [e for e in unit.enums if e.table]
    out += ['', f'// Every enumeration and key group of the unit, in registration order.',
            f'extern const TXsbEnumInfo *const XsbEnums_{unit.name}[{max(len(tables), 1)}];',
            f'constexpr int XsbEnumCount_{unit.name} = {len(tables)};', '',
            f'}}  // namespace {unit.namespace}', '']
    return '\n'.join(out)


def emit_enums_cpp(unit, src):
    out = [HEADER_NOTE.format(src=src).rstrip(), f'#include "xsbgen/{unit.name}_enums.h"', '',
           f'namespace {unit.namespace} {{', '', 'namespace {', '']
    for e in unit.enums:
        if not e.table:
            continue
        order = sorted(range(len(e.values)), key=lambda i: e.values[i].lower())
        folded = [e.values[i].lower() for i in order]
        if len(set(folded)) != len(folded):
            raise DescError(f'{e.name}: two values differ only in case')
        out.append(f'constexpr uint16_t Sorted_{e.name}[] = {{' + ', '.join(map(str, order)) + '};')
        if e.keytexts:
            out.append(f'constexpr std::string_view KeyTexts_{e.name}[] = {{' +
                       ', '.join(c_str(k) for k in e.keytexts) + '};')
    out += ['', '}  // namespace', '']
    for e in unit.enums:
        if not e.table:
            continue
        table = f'Str{e.name}' if not e.keygroup else f'Texts_{e.name}'
        decl = f'constinit const std::string_view {table}[{len(e.values)}]' if not e.keygroup else \
            f'constexpr std::string_view {table}[{len(e.values)}]'
        out.append(f'{decl} = {{' + ', '.join(c_str(v) for v in e.values) + '};')
        keys = {'capital': 'xekCapital', 'asis': 'xekAsIs', 'none': 'xekNone', 'core': 'xekNone'}[e.keys]
        keytexts = f'KeyTexts_{e.name}' if e.keytexts else 'nullptr'
        width = 1 if e.width == 8 else 2
        info = e.name if e.keygroup else f'EnumInfo_{e.name}'
        out.append(f'constinit const TXsbEnumInfo {info} = {{{c_str(e.name)}, {c_str(e.prefix)}, {table}, '
                   f'Sorted_{e.name}, {len(e.values)}, {width}, {keys}, {keytexts}}};')
    tables = [e for e in unit.enums if e.table]
    refs = ', '.join(('&' + e.name) if e.keygroup else f'&EnumInfo_{e.name}' for e in tables) or 'nullptr'
    out += ['', f'constinit const TXsbEnumInfo *const XsbEnums_{unit.name}[{max(len(tables), 1)}] = {{{refs}}};', '',
            f'}}  // namespace {unit.namespace}', '']
    return '\n'.join(out)


def emit_classes_h(unit, model, src, used):
    out = ['#pragma once', HEADER_NOTE.format(src=src).rstrip(), '#include <cstdint>', '#include <string>', '',
           '#include "foundation/xsbKDNCommon.h"']
    for u in used:
        out.append(f'#include "xsbgen/{u.name}.h"')
    out.append(f'#include "xsbgen/{unit.name}_enums.h"')
    for inc in unit.includes:
        out.append(f'#include "{inc}"')
    out += ['', f'namespace {unit.namespace} {{', '', 'using namespace ::kdn;', '']
    for c in unit.classes:
        out.append(f'class {c.name};')
    out.append('')
    for c in unit.classes:
        lst = 'TXsbChoiceList' if shared_slot(c, model) else 'TXsbList'
        out.append(f'using {c.name}XsbList = {lst}<{c.name}>;')
    out.append('')
    for c in unit.classes:
        out += emit_class_decl(c, model)
    out += [f'// The descriptions of every class of the unit.',
            f'extern const TXsbClassDesc *const XsbClasses_{unit.name}[];',
            f'extern const int XsbClassCount_{unit.name};', '', f'}}  // namespace {unit.namespace}', '']
    return '\n'.join(out)


HOOKS = {
    'CheckAssigned': 'int CheckAssigned() override;',
    'HandleElement': 'TXSBBase *HandleElement(TXsbReadXML *AReader) override;',
    'AssignAttributes': 'void AssignAttributes(TXsbXMLAttributeList *AAttributes) override;',
    'BeforeTag': 'void BeforeTag(TXsbReadXML *AReader) override;',
    'AfterTag': 'void AfterTag() override;',
    'Write': 'void Write(TXsbWriteXML *AWriter) override;',
    'WriteAttributes': 'void WriteAttributes(TXsbWriteXML *AWriter) override;',
    'Clear': 'void Clear() override;',
}


def hooks_of(c):
    hooks = c.opts.get('hooks')
    if not hooks:
        return []
    names = hooks.split(',')
    for h in names:
        if h not in HOOKS:
            raise DescError(f'{c.line}: unknown hook {h}')
    return names


def any_hook(c, model, names):
    """Whether C or a class it extends has one of the hooks NAMES of its own."""
    while c:
        if set(names) & set(hooks_of(c)):
            return True
        c = base_of(c, model)
    return False


def tag_hooks(c, model):
    """Whether C or a class it extends has BeforeTag or AfterTag of its own."""
    return any_hook(c, model, ('BeforeTag', 'AfterTag'))


def base_of(c, model):
    """The described class that C extends, or None."""
    b = c.opts.get('extends')
    return model.classes[b] if b else None


def all_attrs(c, model):
    b = base_of(c, model)
    return (all_attrs(b, model) if b else []) + c.attrs


def all_children(c, model):
    b = base_of(c, model)
    return (all_children(b, model) if b else []) + c.children


def flat(c, model):
    """C with the attributes and children of its bases first."""
    if not base_of(c, model):
        return c
    f = Class(c.name, c.opts, c.line)
    f.attrs, f.children = all_attrs(c, model), all_children(c, model)
    f.methods, f.members = c.methods, c.members
    return f


def shared_slot(c, model):
    """True for a choice group whose alternatives share one slot: one that is only an item of
    ordered content in its unit (so each object holds one element) and whose children are plain
    single elements."""
    if 'choice' not in c.opts or base_of(c, model) or 'keep' in c.opts or 'hooks' in c.opts:
        return False
    if c.methods or c.members or c.attrs or 'content' in c.opts:
        return False
    if not c.children or any(ch.kind != 'single' or ch.ctor for ch in c.children):
        return False
    uses = [ch.kind for k in model.unit.classes for ch in k.children if ch.cls == c.name]
    return bool(uses) and all(u == 'seq' for u in uses)


def sparse(c, model):
    """True for a class described as sparse: its children, all plain single elements, are held
    in one list of the ones present instead of a slot each."""
    if 'sparse' not in c.opts:
        return False
    extended = any(k.opts.get('extends') == c.name for k in model.unit.classes)
    if (base_of(c, model) or extended or 'choice' in c.opts or 'keep' in c.opts or 'hooks' in c.opts
            or not c.children or any(ch.kind != 'single' or ch.ctor for ch in c.children)):
        raise DescError(f'{c.line}: a sparse class has single children only, no base, hooks or kept content')
    return True


def own_read(c, model):
    """True when the class or a base reads elements or attributes in a way of its own."""
    return any_hook(c, model, ('HandleElement', 'AssignAttributes'))


def handles_elements(c, model):
    """True when the class or a base reads child elements in a way of its own."""
    return any_hook(c, model, ('HandleElement',))


def emit_union(c, model, handle, empty):
    """The children of C as HANDLE members of one union; the first member starts it EMPTY through
    its member initialiser, so that making an object needs no call for it."""
    out = ['  union {']
    for i, ch in enumerate(c.children):
        init = f' = {empty}' if i == 0 else ''
        out.append(f'    {handle}<{child_type(ch, model)}, {i}> {child_field(ch, model)}{init};')
    return out + ['  };']


def emit_choice_decl(c, model):
    """A choice group held in the list of its ordered content: the owner its alternatives are made
    with, then the one slot they share (laid out as TXsbChoiceRecord)."""
    out = [f'class {c.name} {{', ' public:',
           f'  explicit {c.name}(TXSBDocBase *AOwner) : FOwner(AOwner) {{}}',
           f'  {c.name}(const {c.name} &) = delete;',
           f'  {c.name} &operator=(const {c.name} &) = delete;',
           f'  ~{c.name}() {{ Clear(); }}',
           '  // Frees the alternative held.',
           f'  void Clear() {{ {child_field(c.children[0], model)}.FPtr.Set(-1, nullptr); }}']
    for ch in c.children:
        out.append(f'  {child_type(ch, model)} *Create_{child_field(ch, model)[1:]}();')
    out += ['', '  TXSBDocBase *FOwner;'] + emit_union(c, model, 'TXsbAlt', '{{{nullptr, -1}}}')
    out += ['', '  static const TXsbClassDesc FDesc;', '};', '']
    return out


def emit_class_decl(c, model):
    if shared_slot(c, model):
        return emit_choice_decl(c, model)
    base = base_of(c, model)
    parent = model.qualified(base.name) if base else 'TXsbGenerated'
    out = [f'class {c.name} : public {parent} {{', ' public:',
           f'  explicit {c.name}(TXSBDocBase *AOwner);',
           '  const TXsbClassDesc &Desc() const override { return FDesc; }',
           '  static TXSBBase *New(TXSBDocBase *AOwner);']
    if sparse(c, model):
        out.append(f'  ~{c.name}() override;')
    for h in hooks_of(c):
        out.append('  ' + HOOKS[h])
    if 'keep' in c.opts:
        out.append('  TXsbKept *Kept() override { return &FKept; }')
    for ch in c.children:
        if ch.kind == 'group':
            continue
        out.append(f'  {child_type(ch, model)} *Create_{child_field(ch, model)[1:]}();')
    for m in c.methods:
        out.append(f'  {m};')
    out.append('')
    for a in c.attrs:
        t = attr_cpp_type(a, model)
        start = attr_start(a, model, c)
        init = f' = {start}' if start else ''
        out.append(f'  {t} {attr_field(a)}{init};')
        vt = model.valuetypes.get(a.kind)
        if vt and vt.ptr:
            out.append(f'  {model.qualified(vt.ptr, vt.name)} P{attr_field(a)} = &{attr_field(a)};')
    if sparse(c, model):
        out += emit_union(c, model, 'TXsbSparse', '{{{nullptr, 0, 0}}}')
    else:
        for ch in c.children:
            out.append(f'  TXsbChild<{child_type(ch, model)}> {child_field(ch, model)};')
    if 'content' in c.opts and not (base and 'content' in base.opts):
        out.append('  std::string FContent;')
    if 'keep' in c.opts:
        out.append('  TXsbKept FKept;')
    for m in c.members:
        out.append(f'  {m};')
    out += ['', '  static const TXsbClassDesc FDesc;', '', ' protected:',
            '  void *Field(int AIndex) override;', '};', '']
    return out


def emit_class_def(c, model, unit):
    # A derived class describes itself with its bases' attributes and children first.
    base, own = base_of(c, model), c.children
    c = flat(c, model)
    out = []
    flags = []
    o = c.opts
    for key, flag in (('required', 'xcRequired'), ('group', 'xcGroup'), ('reports', 'xcGroupReports'),
                      ('content', 'xcContent'), ('empty', 'xcEmpty'), ('ignoreattrs', 'xcIgnoreUnknownAttrs'),
                      ('clearall', 'xcClearAll'), ('choice', 'xcChoice'), ('writeall', 'xcWriteAll'),
                      ('keep', 'xcKeepUnknown')):
        if key in o:
            flags.append(flag)
    # The runtime asks for kept content only where the flag says so; a class inherits its base's.
    b = base
    while b and 'xcKeepUnknown' not in flags:
        if 'keep' in b.opts:
            flags.append('xcKeepUnknown')
        b = base_of(b, model)
    attrhash = o.get('attrhash', 'A')
    if attrhash == 'B':
        flags.append('xcAttrHashB')
    if unit.writeall and 'writeall' not in o:
        flags.append('xcWriteAll')
    if unit.omitdefaults:
        flags.append('xcOmitDefaults')
    shared = shared_slot(c, model)
    if shared:
        flags.append('xcSharedSlot')
    if sparse(c, model):
        flags.append('xcSparse')
    if not c.attrs and not c.children and 'content' not in o and 'empty' not in o and 'keep' not in o:
        flags.append('xcAlwaysAssigned')
    if any(ch.ctor for ch in c.children):
        flags.append('xcCtorChildren')
    dispatch = dispatch_of(c, model)
    nsprefix = 'nullptr'
    if dispatch == 'A':
        dkind, hfun = 'xdHashA', hash_a
    elif dispatch == 'B':
        dkind, hfun = 'xdHashB', hash_b
    elif dispatch.startswith('ns:') or dispatch == 'local':
        # The prefix's units plus the byte sum of the local name, whatever prefix the child has.
        prefix = '' if dispatch == 'local' else dispatch[3:]
        dkind, nsprefix = 'xdNsHashA', c_str(prefix)
        hfun = lambda name, p=prefix: (hash_a(p) + hash_a(name.rpartition(':')[2])) & MASK
    else:
        raise DescError(f'{c.line}: unknown dispatch {dispatch}')
    ahfun = hash_b if attrhash == 'B' else hash_a
    n = c.name
    routes = item_routes(c, model, shared)
    if c.attrs:
        out.append(f'constexpr TXsbAttrDesc Attrs_{n}[] = {{')
        for a in c.attrs:
            has, dflt = attr_default(a, model, c)
            aflags = []
            if a.always:
                aflags.append('xafAlways')
            if has:
                aflags.append('xafHasDefault')
            if a.reset:
                aflags.append('xafReset')
            if a.byte:
                aflags.append('xafByte')
            if a.short:
                aflags.append('xafShort')
            if a.long:
                aflags.append('xafLong')
            if attr_start(a, model, c) is not None:
                aflags.append('xafInClass')
            if a.kind.startswith('enum:'):
                kind, enum, ops = 'xakEnum', '&' + enum_info_ref(a.kind[5:], model), 'nullptr'
            elif a.kind in ATTR_KINDS:
                kind, enum, ops = ATTR_KINDS[a.kind][1], 'nullptr', 'nullptr'
            else:
                vt = model.valuetypes[a.kind]
                kind, enum, ops = 'xakCustom', 'nullptr', '&' + model.qualified(vt.ops, vt.name)
            wname = f', {c_str(a.write_as)}' if a.write_as else ''
            out.append(f'    {{{c_str(a.name)}, {ahfun(a.name)}u, {kind}, {"|".join(aflags) or "0"}, '
                       f'{len(a.name.encode())}, {dflt}, '
                       f'{enum}, {ops}{wname}}},')
        out.append('};')
    if c.children:
        out.append(f'constexpr TXsbChildDesc Children_{n}[] = {{')
        for ch in c.children:
            cflags = []
            if ch.ctor:
                cflags.append('xcfCtor')
            if ch.cond:
                cflags.append('xcfConditional')
            if ch.kind == 'single' and 'empty' in model.classes[ch.cls].opts:
                cflags.append('xcfEmpty')
            if ':' in ch.name:
                cflags.append('xcfPrefixed')
            kind = {'single': 'xckSingle', 'list': 'xckList', 'group': 'xckGroup', 'seq': 'xckSeq'}[ch.kind]
            h = hfun(ch.name) if ch.name else 0
            wf = ch.write if ch.write else 'nullptr'
            item = ''
            if ch.kind == 'seq' and not handles_elements(model.classes[ch.cls], model):
                item = f', &{model.qualified(ch.cls)}::FDesc'
            out.append(f'    {{{c_str(ch.name)}, {h}u, {kind}, {"|".join(cflags) or "0"}, {len(ch.name.encode())}, '
                       f'&{child_type(ch, model)}::New, {wf}{item}}},')
        # After the children: the elements the holder of the first ordered content takes by name.
        for name, seq, k in routes:
            holder = model.qualified(c.children[seq].cls)
            out.append(f'    {{{c_str(name)}, {hfun(name)}u, xckRoute, 0, {len(name.encode())}, nullptr, nullptr, '
                       f'&{holder}::FDesc, {seq}, {k}}},')
        out.append('};')
    # Classes with many children find them through an open-addressed table of their hashes
    # (child index + 1, 0 free; probed in child order, so the first of equal names wins).
    named = [(i, hfun(ch.name)) for i, ch in enumerate(c.children) if ch.kind != 'group' and ch.name]
    named += [(len(c.children) + r, hfun(name)) for r, (name, _, _) in enumerate(routes)]
    table_bits = 0
    if len(named) >= DISPATCH_TABLE_MIN:
        table_bits = 1
        while (1 << table_bits) < 2 * len(named):
            table_bits += 1
        size, table = 1 << table_bits, [0] * (1 << table_bits)
        for i, h in named:
            k = h & (size - 1)
            while table[k]:
                k = (k + 1) & (size - 1)
            table[k] = i + 1
        out.append(f'constexpr uint8_t Table_{c.name}[] = {{{", ".join(map(str, table))}}};')
    nattrs = len(c.attrs)
    # Init sets the start values that no member initialiser gives.
    init_attrs = any(attr_start(a, model, c) is None for a in c.attrs)
    nelems = int(o.get('elements', sum(1 for ch in c.children if ch.kind not in ('group', 'seq'))))
    # Where the fields lie, filled in by the first object made (a choice held in its list has no
    # object of its own).
    has_fields = bool(c.attrs or c.children or 'content' in o) and not shared
    if has_fields:
        out.append(f'static int32_t Offsets_{n}[{nattrs + len(c.children) + 1}];')
    out.append(f'constinit const TXsbClassDesc {n}::FDesc = {{{c_str(n)}, {"|".join(flags) or "0"}, {dkind}, '
               f'{nsprefix}, {"Attrs_" + n if c.attrs else "nullptr"}, {nattrs}, '
               f'{"Children_" + n if c.children else "nullptr"}, {len(c.children)}, {nelems}, '
               f'{int(o.get("attributes", nattrs))}, {"Offsets_" + n if has_fields else "nullptr"}, '
               f'{f"Table_{n}" if table_bits else "nullptr"}, {table_bits}, {str(init_attrs).lower()}, '
               f'{str(tag_hooks(c, model)).lower()}, {len(routes)}, {str(own_read(c, model)).lower()}}};')
    if shared:
        for i, ch in enumerate(c.children):
            t, f = child_type(ch, model), child_field(ch, model)
            out.append(f'{t} *{n}::Create_{f[1:]}() {{\n  auto *made = static_cast<{t} *>({t}::New(FOwner));\n'
                       f'  {f}.reset(made);\n  return made;\n}}')
        out.append('')
        return out
    parent = model.qualified(base.name) if base else 'TXsbGenerated'
    out.append(f'{n}::{n}(TXSBDocBase *AOwner) : {parent}(AOwner) {{ Init(FDesc); }}')
    # Made for every element read: the allocation and the constructor are inline in it.
    out.append(f'[[gnu::flatten]] TXSBBase *{n}::New(TXSBDocBase *AOwner) {{ return new {n}(AOwner); }}')
    if sparse(c, model):
        out.append(f'{n}::~{n}() {{ FreeSparse(); }}')
    fields = [attr_field(a) for a in c.attrs] + [child_field(ch, model) for ch in c.children]
    cases = ' '.join(f'case {i}: return &{f};' for i, f in enumerate(fields))
    content = 'return &FContent;' if 'content' in o else 'return nullptr;'
    if fields:
        out.append(f'void *{n}::Field(int AIndex) {{\n  switch (AIndex) {{ {cases} default: {content} }}\n}}')
    else:
        out.append(f'void *{n}::Field(int) {{ {content} }}')
    for i, ch in enumerate(own, len(c.children) - len(own)):
        if ch.kind == 'group':
            continue
        t = child_type(ch, model)
        out.append(f'{t} *{n}::Create_{child_field(ch, model)[1:]}() {{ return static_cast<{t} *>(CreateChild({i})); }}')
    out.append('')
    return out


DISPATCH_TABLE_MIN = 8


def dispatch_of(c, model):
    return c.opts.get('dispatch', model.owner[c.name].dispatch)


def item_routes(c, model, shared):
    """(name, seq child, holder child) for each element that the holder of the first ordered content
    of flattened class C takes by name, so that C's own lookup finds it: only where C reads such an
    element no other way first (no groups, one slot of its own) and the holder finds it by name
    (no HandleElement hook) as C's dispatch compares names."""
    if shared or 'sparse' in c.opts or any(ch.kind == 'group' for ch in c.children):
        return []
    seqs = [i for i, ch in enumerate(c.children) if ch.kind == 'seq']
    if not seqs:
        return []
    seq = seqs[0]
    holder = model.classes[c.children[seq].cls]
    if handles_elements(holder, model):
        return []
    ns = lambda d: d.startswith('ns:') or d == 'local'
    mine, theirs = dispatch_of(c, model), dispatch_of(holder, model)
    if (ns(mine) or ns(theirs)) and mine != theirs:
        return []
    taken = {ch.name for ch in c.children if ch.kind != 'group' and ch.name}
    routes = []
    for k, ch in enumerate(flat(holder, model).children):
        if ch.kind == 'group' or not ch.name or ch.name in taken:
            continue
        taken.add(ch.name)
        routes.append((ch.name, seq, k))
    # Table entries are one byte.
    return routes if len(c.children) + len(routes) < 255 else []


def enum_info_ref(name, model):
    u = model.owner[name]
    return f'EnumInfo_{name}' if u is model.unit else f'::{u.namespace}::EnumInfo_{name}'


def chunks(unit):
    size = max(1, unit.chunk)
    return [unit.classes[i:i + size] for i in range(0, len(unit.classes), size)]


def outputs(unit):
    files = [f'{unit.name}_enums.h', f'{unit.name}_enums.cpp', f'{unit.name}.h', f'{unit.name}_index.cpp']
    files += [f'{unit.name}_{i + 1}.cpp' for i in range(len(chunks(unit)))]
    return files


def used_description(path, name):
    """A used unit beside the description, else among the shipped ones (a test's own unit)."""
    beside = os.path.join(os.path.dirname(path), name + '.txt')
    if os.path.exists(beside):
        return beside
    return os.path.join(os.path.dirname(os.path.abspath(__file__)), 'schemas', name + '.txt')


def generate(path, outdir):
    unit = parse(path)
    used = [parse(used_description(path, u)) for u in unit.uses]
    model = Model(unit, used)
    check(model)
    src = os.path.basename(path)
    texts = {
        f'{unit.name}_enums.h': emit_enums_h(unit, src),
        f'{unit.name}_enums.cpp': emit_enums_cpp(unit, src),
        f'{unit.name}.h': emit_classes_h(unit, model, src, used),
    }
    index = [HEADER_NOTE.format(src=src).rstrip(), f'#include "xsbgen/{unit.name}.h"', '',
             f'namespace {unit.namespace} {{', '']
    refs = ', '.join(f'&{c.name}::FDesc' for c in unit.classes) or 'nullptr'
    index += [f'const TXsbClassDesc *const XsbClasses_{unit.name}[] = {{{refs}}};',
              f'const int XsbClassCount_{unit.name} = {len(unit.classes)};']
    if unit.hashsamples:
        index += ['', '// Hash A and hash B of sample names, as the generator computes them.',
                  f'extern const TXsbHashSample XsbHashSamples_{unit.name}[];',
                  f'extern const int XsbHashSampleCount_{unit.name};',
                  f'const TXsbHashSample XsbHashSamples_{unit.name}[] = {{']
        for s in unit.hashsamples:
            index.append(f'    {{{c_str(s)}, {hash_a(s)}u, {hash_b(s)}u}},')
        index += ['};', f'const int XsbHashSampleCount_{unit.name} = {len(unit.hashsamples)};']
    index += ['', f'}}  // namespace {unit.namespace}', '']
    texts[f'{unit.name}_index.cpp'] = '\n'.join(index)
    for i, group in enumerate(chunks(unit)):
        body = [HEADER_NOTE.format(src=src).rstrip(), f'#include "xsbgen/{unit.name}.h"', '',
                f'namespace {unit.namespace} {{', '']
        for c in group:
            body += emit_class_def(c, model, unit)
        body += [f'}}  // namespace {unit.namespace}', '']
        texts[f'{unit.name}_{i + 1}.cpp'] = '\n'.join(body)
    target = os.path.join(outdir, 'xsbgen')
    os.makedirs(target, exist_ok=True)
    for name, text in texts.items():
        p = os.path.join(target, name)
        try:
            with open(p, encoding='utf-8') as f:
                if f.read() == text:
                    continue
        except OSError:
            pass
        with open(p, 'w', encoding='utf-8') as f:
            f.write(text)


def main(argv):
    if len(argv) >= 2 and argv[1] == '--hash':
        for name in argv[2:]:
            print(name, hash_a(name), hash_b(name))
        return 0
    if len(argv) == 3 and argv[1] == '--outputs':
        print(';'.join(outputs(parse(argv[2]))))
        return 0
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        generate(argv[1], argv[2])
    except DescError as e:
        print(f'schemagen: {e}', file=sys.stderr)
        return 1
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
