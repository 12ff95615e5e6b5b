-- A picture is no text: its alternative text is left out of the plain text, as the office suite
-- leaves it out of its own.
function Image(el)
  return {}
end
