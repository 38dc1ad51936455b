#!/usr/bin/python3
"""Writes webview2_stubs.hpp: for every interface of the WebView2 SDK's header a class
Stub<Interface> that derives from it and answers E_NOTIMPL from every method of the interface and
of its bases (IUnknown's three excepted), so the runtime double implements only what the shell
calls. The SDK is restored outside the repository, so this runs at build time against it.

    generate_stubs.py WebView2.h OUTPUT.hpp
"""
import re
import sys

# The interfaces' C++ declarations as MIDL writes them:
#   MIDL_INTERFACE("uuid")
#   Name : public Base
#   {
#   public:
#       virtual RESULT STDMETHODCALLTYPE Method(params) = 0;
#   };
INTERFACE = re.compile(r'MIDL_INTERFACE\s*\(\s*"[^"]*"\s*\)\s*(\w+)\s*:\s*public\s+(\w+)\s*\{')
METHOD = re.compile(r'virtual\s+(?P<result>[^;{}()]*?)\s*STDMETHODCALLTYPE\s+(?P<name>\w+)\s*'
                    r'\((?P<params>[^()]*)\)\s*=\s*0\s*;')
IDENTIFIER = re.compile(r'[A-Za-z_]\w*')
KEYWORDS = {'const', 'volatile', 'struct', 'enum', 'unsigned', 'signed'}


class Failure(Exception):
    pass


def strip_comments(text):
    # The header has no string literals but the uuids, so comments can go by pattern; MIDL
    # writes the parameters' attributes as comments, which would otherwise split types.
    text = re.sub(r'/\*.*?\*/', ' ', text, flags=re.S)
    return re.sub(r'//[^\n]*', ' ', text)


def body_after(text, start):
    """The text between the brace at `start` and its partner."""
    depth = 0
    for index in range(start, len(text)):
        if text[index] == '{':
            depth += 1
        elif text[index] == '}':
            depth -= 1
            if depth == 0:
                return text[start + 1:index]
    raise Failure('unbalanced braces after offset %d' % start)


def parameter(text):
    """One parameter with its name commented out: the type stays exactly as declared, so the
    stub overrides, and the unused name draws no warning."""
    text = ' '.join(text.split())
    if text in ('', 'void'):
        return text
    array = ''
    match = re.search(r'(\s*\[[^\]]*\])+$', text)
    if match:
        array, text = match.group(0).strip(), text[:match.start()].strip()
    names = IDENTIFIER.findall(text)
    last = names[-1] if names else ''
    # A parameter without a name (a lone type) is kept whole.
    if len(names) < 2 or last in KEYWORDS or not text.endswith(last):
        return text + (' ' + array if array else '')
    kind = text[:-len(last)].rstrip()
    return '%s /*%s*/%s' % (kind, last, array)


def parameters(text):
    parts = text.split(',')
    if len(parts) == 1 and ' '.join(parts[0].split()) in ('', 'void'):
        return ''
    return ', '.join(parameter(part) for part in parts)


def signature_key(name, params):
    return name + '(' + ','.join(' '.join(p.split()) for p in params.split(',')) + ')'


def read_interfaces(text):
    """Name -> (base, [(result, name, params)]) in declaration order."""
    interfaces = {}
    for match in INTERFACE.finditer(text):
        name, base = match.group(1), match.group(2)
        body = body_after(text, match.end() - 1)
        methods = [(' '.join(m.group('result').split()), m.group('name'), m.group('params'))
                   for m in METHOD.finditer(body)]
        # Every virtual function must have been understood, or a stub would stay abstract.
        declared = len(re.findall(r'\bvirtual\b', body))
        if declared != len(methods):
            raise Failure('%s: read %d of its %d methods' % (name, len(methods), declared))
        if name in interfaces:
            raise Failure('%s is declared twice' % name)
        interfaces[name] = (base, methods)
    if not interfaces:
        raise Failure('no interfaces found')
    return interfaces


def chain(interfaces, name):
    """The interface and its bases up to (without) IUnknown, the most basic first."""
    names = []
    while name != 'IUnknown':
        if name not in interfaces:
            raise Failure('%s derives from %s, which the header does not declare' % (names[-1], name))
        names.append(name)
        name = interfaces[name][0]
    return list(reversed(names))


def default_return(result):
    if result == 'HRESULT':
        return ' return E_NOTIMPL; '
    if result == 'void':
        return ' '
    # Any other result (a count, a flag) is a value-initialised one.
    return ' return {}; '


def stub(interfaces, name, ids):
    lines = []
    ancestry = chain(interfaces, name)
    for each in ancestry:
        if each not in ids:
            raise Failure('the header defines no IID_%s' % each)
    answers = ' || '.join('id == IID_%s' % each for each in reversed(ancestry))
    lines.append('template <>')
    lines.append('class Stub<%s> : public %s {' % (name, name))
    lines.append(' public:')
    lines.append('  using Interface = %s;' % name)
    lines.append('  // The interface and its bases, which QueryInterface answers with this object.')
    lines.append('  static bool answers(REFIID id) { return %s; }' % answers)
    seen = set()
    for each in ancestry:
        lines.append('  // %s' % each)
        for result, method, params in interfaces[each][1]:
            key = signature_key(method, params)
            if key in seen:
                continue
            seen.add(key)
            lines.append('  %s STDMETHODCALLTYPE %s(%s) override {%s}' %
                         (result, method, parameters(params), default_return(result)))
    lines.append('};')
    lines.append('')
    return lines


def generate(header_text):
    text = strip_comments(header_text)
    interfaces = read_interfaces(text)
    ids = set(re.findall(r'\bconst\s+IID\s+IID_(\w+)\s*=', text))
    out = [
        '// Generated by tests/windows/runtime_double/generate_stubs.py from the WebView2 SDK\'s',
        '// WebView2.h; not to be edited. Stub<I> answers E_NOTIMPL from every method of I and',
        '// of its bases except IUnknown\'s, which the runtime double\'s objects implement.',
        '#pragma once',
        '// The overrides below are machine-written: the project\'s warnings are for its own code.',
        '#pragma GCC system_header',
        '',
        '#include <WebView2.h>',
        '',
        'namespace orlith::win32::testing {',
        '',
        'template <class Interface>',
        'class Stub;',
        '',
    ]
    for name in interfaces:
        out.extend(stub(interfaces, name, ids))
    out.append('}  // namespace orlith::win32::testing')
    out.append('')
    return '\n'.join(out)


def main(arguments):
    if len(arguments) != 3:
        sys.stderr.write('usage: generate_stubs.py WebView2.h OUTPUT.hpp\n')
        return 2
    with open(arguments[1], encoding='utf-8', errors='replace') as source:
        header_text = source.read()
    try:
        generated = generate(header_text)
    except Failure as failure:
        sys.stderr.write('generate_stubs.py: %s: %s\n' % (arguments[1], failure))
        return 1
    with open(arguments[2], 'w', encoding='utf-8') as target:
        target.write(generated)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
