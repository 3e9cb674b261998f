# The check of check-includes.sh, all in BEGIN: the rules come from the file named by RULES, the
# paths of every file under the root (the current folder) one a line on standard input. Written
# for POSIX awk, as mawk runs it: a fresh Debian has no other.

function problem(message) { print message; problems++ }

function trim(s) { gsub(/^[ \t]+|[ \t]+$/, "", s); return s }

# The longest listed folder holding the file at path p, or "" when none does.
function folder_of(p,   d) {
  d = p
  while (sub(/\/[^\/]*$/, "", d))
    if (d in listed) return d
  return ""
}

# Whether the file at path p of folder f lies under a folder called name inside f.
function under(p, f, name) {
  return index("/" substr(p, length(f) + 2), "/" name "/") > 0
}

# Whether a file of folder f (test code when test is set) may include a file of folder g.
function allowed(f, g, test) {
  if (g == f || ((f, g) in may)) return 1
  return test && (g == "testsupport" || (("testsupport", g) in may))
}

# A unit is a header with its source: the path without its extension.
function unit(p) {
  sub(/\.[^.\/]*$/, "", p)
  return p
}

# Unit a including unit b, first seen at "file:line".
function edge(a, b, where) {
  if (!(a in order)) { order[a] = ++units; unit_at[units] = a }
  if (a == b || ((a, b) in at)) return
  at[a, b] = where
  succ[a, ++succs[a]] = b
}

# Tarjan's strongly connected components: comp[v] is the component's first unit, size[] its
# units. Without recursion: mawk's stack holds a few hundred calls, a chain of includes may not.
function connect(root,   calls, v, w) {
  enter(call[calls = 1] = root)
  while (calls) {
    v = call[calls]
    if (tried[v] < succs[v]) {
      w = succ[v, ++tried[v]]
      if (!(w in seen)) enter(call[++calls] = w)
      else if (on_stack[w] && seen[w] < low[v]) low[v] = seen[w]
      continue
    }
    if (low[v] == seen[v])
      do { w = stack[depth--]; on_stack[w] = 0; comp[w] = v; size[v]++ } while (w != v)
    if (--calls && low[v] < low[call[calls]]) low[call[calls]] = low[v]
  }
}

function enter(v) {
  seen[v] = low[v] = ++visits
  stack[++depth] = v; on_stack[v] = 1
}

# Reports the shortest circle from unit u back to itself (a search breadth first inside its
# component), and marks its units as shown.
function circle(u,   queue, back, head, tail, v, i, w, text) {
  queue[tail = 1] = u
  for (head = 1; head <= tail; head++) {
    v = queue[head]
    for (i = 1; i <= succs[v]; i++) {
      w = succ[v, i]
      if (comp[w] != comp[u] || (w in back)) continue
      if (w == u) {
        text = u
        for (; v != u; v = back[v]) { text = v " -> " text; shown[v] = 1; w = v }
        shown[u] = 1
        problem(at[u, w] ": circle: " u " -> " text)
        return
      }
      back[w] = v
      queue[++tail] = w
    }
  }
}

BEGIN {
  rules = ENVIRON["RULES"]
  while ((getline line < rules) > 0) {
    n++
    sub(/#.*/, "", line)
    if (line !~ /[^ \t]/) continue
    f = trim(substr(line, 1, index(line, ":") - 1))
    if (!index(line, ":") || f == "" || f ~ /[ \t]/) {
      problem(rules ":" n ": not a line \"folder: the folders it may include\"")
      continue
    }
    if (f in listed) problem(rules ":" n ": " f " has a line already")
    listed[f] = n
    folder_at[n] = f
    uses[n] = substr(line, index(line, ":") + 1)
  }
  for (r = 1; r <= n; r++) {
    k = split(uses[r], names)
    for (i = 1; i <= k; i++) {
      if (names[i] in listed) may[folder_at[r], names[i]] = 1
      else problem(rules ":" r ": " names[i] " is not a folder of the layout")
    }
  }
  # What a folder may include may be included by those that may include it, to the end.
  do {
    grew = 0
    for (f in listed) for (g in listed) if ((f, g) in may)
      for (h in listed) if (((g, h) in may) && !((f, h) in may)) { may[f, h] = 1; grew = 1 }
  } while (grew)

  while ((getline line < "/dev/stdin") > 0) {
    sub(/^\.\//, "", line)
    exists[line] = 1
    if (line ~ /\.(h|cpp)$/) sources[++files] = line
  }

  for (s = 1; s <= files; s++) {
    p = sources[s]
    f = folder_of(p)
    if (f == "") problem(p ": is in no folder of the layout")
    test = f != "" && (under(p, f, "tests") || under(p, f, "bench"))
    n = 0
    while ((got = getline line < p) > 0) {
      n++
      if (line !~ /^[ \t]*#[ \t]*include[ \t]*"/) continue
      includes++
      t = line
      sub(/^[^"]*"/, "", t)
      sub(/".*/, "", t)
      where = p ":" n ": includes "
      if (!(t in exists)) { problem(where "\"" t "\", which is no file from the root"); continue }
      edge(unit(p), unit(t), p ":" n)
      if (f == "") continue
      g = folder_of(t)
      if (g == "") problem(where t ", which is in no folder of the layout")
      else if (!test && under(t, g, "tests")) problem(where t ": only test code may include a test helper")
      else if (!allowed(f, g, test)) problem(where t ": " f " may not include " g)
    }
    if (got < 0) problem(p ": cannot be read")
    close(p)
  }

  for (i = 1; i <= units; i++) if (!(unit_at[i] in seen)) connect(unit_at[i])
  for (i = 1; i <= units; i++) {
    u = unit_at[i]
    if (size[comp[u]] > 1 && !(u in shown)) circle(u)
  }

  if (problems) {
    print "layout broken: " problems " problem" (problems == 1 ? "" : "s") " in " files " files, " includes " includes"
    exit 1
  }
  print "layout ok: " files " files, " includes " includes"
}
