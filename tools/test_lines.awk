# ctest's report, read from standard input, in lines of at most 80 columns.
#
# ctest pads each result line to the longest test name, and gtest names a
# parameterised test with a printout of its parameter, so the lines grow to
# more than 300 columns. Here each result keeps what it says, in columns:
#
#     12/646 Passed       0.05 s  Install.TheManualPagesPassTheirLinter
#
# the parameter's printout left off (the name still tells the case apart), a
# name too long for the line carried on under itself, broken where its words
# meet. The "Start" lines go, since each result names its test again; the
# list of failed tests is laid out in the same way; every other line, a
# failing test's output among them, is folded at 80 columns.

BEGIN { WIDTH = 80 }

# Where ctest starts a test.
/^ *Start +[0-9]+: / { next }

# A result: "N/M Test #K: NAME ......   Passed    0.05 sec".
/^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: / {
    rest = $0
    sub(/^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: /, "", rest)
    seconds = ""
    if (match(rest, / +[0-9]+\.[0-9]+ sec$/)) {
        seconds = substr(rest, RSTART, RLENGTH)
        sub(/^ +/, "", seconds)
        sub(/ sec$/, " s", seconds)
        rest = substr(rest, 1, RSTART - 1)
    }
    # The name ends where the last run of padding dots begins.
    cut = 0
    for (at = 1; match(substr(rest, at), / \.+[ *]/); at += RSTART) cut = at + RSTART - 1
    name = cut ? substr(rest, 1, cut - 1) : rest
    status = cut ? substr(rest, cut + 1) : ""
    sub(/^\.+ */, "", status)
    sub(/ +$/, "", status)
    print_wrapped(sprintf("%7s %-10s %8s  ", $1, status, seconds), bare_name(name))
    next
}

# The list of failed tests after the summary: "<tab>K - NAME (Failed)".
/^\t *[0-9]+ - / {
    line = $0
    sub(/^\t/, "", line)
    head = line
    sub(/ - .*/, " - ", head)
    body = substr(line, length(head) + 1)
    verdict = ""
    if (match(body, / \([^()]*\)$/)) {
        verdict = substr(body, RSTART)
        body = substr(body, 1, RSTART - 1)
    }
    print_wrapped("        " head, bare_name(body) verdict)
    next
}

{ print_folded(expand_tabs($0)) }

# A test's name without gtest's printout of its parameter.
function bare_name(name) {
    sub(/  # (GetParam\(\)|TypeParam) = .*$/, "", name)
    return name
}

# prefix, then text carried on under itself from the prefix's width, each
# line broken at the last place in reach where words meet.
function print_wrapped(prefix, text,    room, indent, cut) {
    indent = length(prefix)
    if (indent > WIDTH / 2) {
        print_folded(prefix)
        prefix = "        "
        indent = 8
    }
    room = WIDTH - indent
    while (length(text) > room) {
        cut = break_before(text, room)
        print prefix substr(text, 1, cut - 1)
        text = substr(text, cut)
        prefix = sprintf("%" indent "s", "")
    }
    print prefix text
    fflush()
}

# Where to break text so that its first part is at most room characters:
# after a separator or before a capital or a digit that follows a small
# letter, the last such place in reach; else at room itself.
function break_before(text, room,    i, c, before) {
    for (i = room + 1; i > room / 2; i--) {
        c = substr(text, i, 1)
        before = substr(text, i - 1, 1)
        if (before ~ /[\/._, -]/) return i
        if (c ~ /[A-Z0-9]/ && before ~ /[a-z]/) return i
    }
    return room + 1
}

function print_folded(line) {
    while (length(line) > WIDTH) {
        print substr(line, 1, WIDTH)
        line = substr(line, WIDTH + 1)
    }
    print line
    fflush()
}

# Tabs as the terminal shows them, to stops of eight.
function expand_tabs(line,    out, i, c) {
    out = ""
    for (i = 1; i <= length(line); i++) {
        c = substr(line, i, 1)
        if (c == "\t") {
            out = out " "
            while (length(out) % 8) out = out " "
        } else {
            out = out c
        }
    }
    return out
}
