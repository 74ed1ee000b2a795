#!/usr/bin/env python3
"""Replace the one-letter S() literal helper by Qt's own literal idiom.

Many files used to carry their own

    QString S(const char *text) { return QString::fromUtf8(text); }

(a few with fromLatin1, a few test support headers as an inline function their tests share). This
tool removes such a definition and rewrites the calls so the text stays exactly the same:

  S("literal" ...)   ->  u"literal" ..._s           in a .cpp (adds `using namespace Qt::StringLiterals;`)
                     ->  QStringLiteral("literal" ...)  in a header
  S(expression)      ->  QString::fromUtf8(expression)  (fromLatin1 for the Latin-1 helper)

A literal is only turned into a UTF-16 literal when that gives the same characters the helper
gave: a byte escape of 0x80 or more (a UTF-8 sequence written as escapes), an embedded NUL (the
helper stopped there) or, for the Latin-1 helper, a non-ASCII character or \\u escape keeps the
explicit QString::fromUtf8("...") / QString::fromLatin1("...") call.

A file without a definition of its own is converted when it includes (directly or through other
project headers) a header that has one. After such a header is converted, files that still use
its S() (a merge brought them in) can be converted with --assume-utf8.

Usage: tools/dev/s_idiom.py [--assume-utf8] [--dry-run] [--verbose] FILE...
Reports on stderr what it could not convert and every literal it kept as an explicit conversion;
--verbose also lists the expressions, whose type the compiler has to confirm (const char *).
"""
import os
import re
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))

DEF = re.compile(
    r'^[ \t]*(?:(?:inline|static)[ \t]+)*QString[ \t]+S\(const char \*[ \t]*(\w+)\)\s*'
    r'\{\s*return QString::(fromUtf8|fromLatin1)\(\1\);\s*\}[ \t]*\n',
    re.M)
ANY_DEF = re.compile(r'\bQString[ \t]+S\(const char')
INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*"([^"]+)"', re.M)
USING = 'using namespace Qt::StringLiterals;'
SIMPLE_ESCAPES = set('\'"?\\abfnrtv')


def is_ident(c):
    return c.isalnum() or c == '_'


def skip_string(s, i):
    """s[i] is '"'; return the index after the closing quote."""
    k = i + 1
    while s[k] != '"':
        if s[k] == '\\':
            k += 1
        k += 1
    return k + 1


def skip_raw_string(s, i):
    """s[i] is the '"' of R"delim( ... )delim"; return the index after it."""
    open_paren = s.index('(', i)
    delim = s[i + 1:open_paren]
    return s.index(')' + delim + '"', open_paren) + len(delim) + 2


def literal_keeps_text(body, flavour):
    """body is a plain "..." literal. True when u"..." holds the same characters the helper made."""
    k = 1
    end = len(body) - 1
    while k < end:
        c = body[k]
        if c != '\\':
            if ord(c) >= 0x80 and flavour == 'fromLatin1':
                return False  # UTF-8 bytes in the source, read one by one as Latin-1 characters
            k += 1
            continue
        e = body[k + 1]
        if e in SIMPLE_ESCAPES:
            k += 2
            continue
        if e == 'x':
            m = re.match(r'[0-9A-Fa-f]+', body[k + 2:])
            value, k = int(m.group(0), 16), k + 2 + len(m.group(0))
        elif e in '01234567':
            m = re.match(r'[0-7]{1,3}', body[k + 1:])
            value, k = int(m.group(0), 8), k + 1 + len(m.group(0))
        elif e in 'uU':
            if flavour == 'fromLatin1':
                return False
            k += 6 if e == 'u' else 10
            continue
        else:
            return False
        if value == 0:
            return False  # the helper stopped at the NUL
        if value >= 0x80 and flavour == 'fromUtf8':
            return False  # a byte of a UTF-8 sequence, not a character of its own
    return True


def parse_literals(s, i):
    """From index i (just after 'S('), read literals, blanks and comments up to ')'.
    Return (index of ')', pieces) with pieces as (kind, start, end), or None for an expression."""
    pieces = []
    j = i
    n = len(s)
    while j < n:
        if s[j] in ' \t\n':
            j += 1
        elif s.startswith('//', j):
            k = s.find('\n', j)
            pieces.append(('c', j, k))
            j = k
        elif s.startswith('/*', j):
            k = s.find('*/', j) + 2
            pieces.append(('c', j, k))
            j = k
        elif s[j] == ')':
            return j, pieces
        elif s[j] == '"':
            k = skip_string(s, j)
            if '\n' in s[j:k]:
                return None
            pieces.append(('l', j, k))
            j = k
        else:
            return None
    return None


def insert_using(text):
    """Put the using directive after the file's leading block of includes."""
    lines = text.split('\n')
    last_include = -1
    depth = 0
    pending = False  # an include inside an #if block: the directive goes after its #endif
    in_comment = False
    for idx, line in enumerate(lines):
        stripped = line.strip()
        if in_comment:
            in_comment = '*/' not in stripped
            continue
        if stripped.startswith('/*'):
            in_comment = '*/' not in stripped
            continue
        if not stripped or stripped.startswith('//'):
            continue
        if not stripped.startswith('#'):
            break
        directive = stripped[1:].strip()
        if directive.startswith('if'):
            depth += 1
        elif directive.startswith('endif'):
            depth -= 1
            if depth == 0 and pending:
                last_include, pending = idx, False
        elif directive.startswith('include'):
            if depth == 0:
                last_include = idx
            else:
                pending = True
    lines[last_include + 1:last_include + 1] = ['', USING] if last_include >= 0 else [USING, '']
    return '\n'.join(lines)


def remove_definition(text, m):
    start, end = m.start(), m.end()
    if text[start - 2:start] == '\n\n' and text[end:end + 1] == '\n':
        end += 1  # keep one blank line where the definition stood, not two
    text = text[:start] + text[end:]
    # an anonymous namespace that held nothing else goes too
    return re.sub(r'\nnamespace \{\n\n?\}( // namespace)?\n\n?', '\n', text, count=1)


def remove_using_declarations(text):
    """Drop `using some_test::S;`: the name it brought in is gone."""
    text = re.sub(r'(\n\n)using \w+(?:::\w+)*::S;\n\n', r'\1', text)
    return re.sub(r'^[ \t]*using \w+(?:::\w+)*::S;\n', '', text, flags=re.M)


def convert(text, flavour, in_header, path, report, verbose):
    out = []
    i = 0
    n = len(text)
    used_suffix = False
    line_of = lambda pos: text.count('\n', 0, pos) + 1
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            k = text.find('\n', i)
            k = n if k < 0 else k
            out.append(text[i:k])
            i = k
            continue
        if text.startswith('/*', i):
            k = text.find('*/', i) + 2
            out.append(text[i:k])
            i = k
            continue
        if c == '"':
            if i > 0 and text[i - 1] == 'R':
                k = skip_raw_string(text, i)
            else:
                k = skip_string(text, i)
            out.append(text[i:k])
            i = k
            continue
        if c == "'" and not (i > 0 and text[i - 1].isalnum() and text[i - 1] not in 'uUL'):
            k = i + 1
            while text[k] != "'":
                if text[k] == '\\':
                    k += 1
                k += 1
            out.append(text[i:k + 1])
            i = k + 1
            continue
        if (c == 'S' and text.startswith('S(', i)
                and (i == 0 or not (is_ident(text[i - 1]) or text[i - 1] in '.>:~'))):
            r = parse_literals(text, i + 2)
            lits = [p for p in r[1] if p[0] == 'l'] if r else []
            if lits and all(literal_keeps_text(text[a:b], flavour) for _, a, b in lits):
                close, pieces = r
                first_start, last_end = lits[0][1], lits[-1][2]
                body = text[first_start:last_end]
                # comments around the literals stay where they were
                head = text[i + 2:first_start].lstrip()
                tail = text[last_end:close]
                if '//' not in tail:
                    tail = tail.rstrip()
                if in_header:
                    out.append('QStringLiteral(' + head + body + tail + ')')
                else:
                    out.append(head + 'u' + body + '_s' + tail)
                    used_suffix = True
                i = close + 1
                continue
            what = 'literal' if lits else 'expression'
            if lits or verbose:
                report.append('%s:%d: kept as QString::%s (%s): %s' % (
                path, line_of(i), flavour, what, text[i:text.find('\n', i)].strip()))
            out.append('QString::' + flavour + '(')
            i += 2
            continue
        out.append(c)
        i += 1
    text = ''.join(out)
    if used_suffix and USING not in text:
        text = insert_using(text)
    return text


def included_definition(path, texts, seen=None):
    """The flavour of S() a file gets from a project header it includes, or None."""
    seen = set() if seen is None else seen
    for inc in INCLUDE.findall(texts(path) or ''):
        for candidate in (os.path.join(ROOT, inc), os.path.join(os.path.dirname(path), inc)):
            candidate = os.path.abspath(candidate)
            if candidate in seen or not os.path.isfile(candidate):
                continue
            seen.add(candidate)
            m = DEF.search(texts(candidate))
            if m:
                return m.group(2)
            found = included_definition(candidate, texts, seen)
            if found:
                return found
    return None


def main(argv):
    assume_utf8 = '--assume-utf8' in argv
    dry_run = '--dry-run' in argv
    verbose = '--verbose' in argv
    paths = [os.path.abspath(a) for a in argv if not a.startswith('--')]
    cache = {}

    def texts(p):
        if p not in cache:
            try:
                with open(p, encoding='utf-8') as f:
                    cache[p] = f.read()
            except OSError:
                cache[p] = None
        return cache[p]

    # decide every file's flavour on the original texts, before anything is rewritten
    plans = []
    problems = []
    for path in paths:
        text = texts(path)
        m = DEF.search(text)
        if m:
            plans.append((path, m.group(2), m))
            continue
        if ANY_DEF.search(text):
            problems.append('%s: a definition of S() this tool does not know; convert by hand' % path)
            continue
        if not re.search(r'(^|[^\w.>:~])S\(', text):
            continue
        flavour = included_definition(path, texts) or ('fromUtf8' if assume_utf8 else None)
        if flavour:
            plans.append((path, flavour, None))
        else:
            problems.append('%s: uses S( without a definition it can see; skipped' % path)

    report = []
    for path, flavour, m in plans:
        text = texts(path)
        if m:
            text = remove_definition(text, m)
        text = remove_using_declarations(text)
        rel = os.path.relpath(path, ROOT)
        text = convert(text, flavour, path.endswith('.h'), rel, report, verbose)
        if not dry_run:
            with open(path, 'w', encoding='utf-8') as f:
                f.write(text)
    for line in problems + report:
        print(line, file=sys.stderr)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
