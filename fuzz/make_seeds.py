#!/usr/bin/python3
"""Writes the seed corpus of the fuzz targets into fuzz/corpus/<target>/.

Seeds are made here, from the example designs, small generated descriptions and small forms of
the hostile files; files found by fuzzing are kept beside them as regression inputs (named
regression-*), and this script leaves those alone.
"""
import glob
import re
import os
import struct
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)


def description(version, modules, info='ARCH="a" DEVICE="d" PACKAGE="p" SPEEDGRADE="-1"'):
    version_attr = '' if version is None else f' QLNVERSION="{version}"'
    return (f'<?xml version="1.0"?>\n<SYSTEM{version_attr}>\n<SYSTEMINFO {info}/>\n'
            f'<MODULES>\n{modules}</MODULES>\n</SYSTEM>\n')


def module(instance, modtype, body='', **attrs):
    extra = ''.join(f' {k}="{v}"' for k, v in attrs.items())
    return f' <MODULE INSTANCE="{instance}" MODTYPE="{modtype}"{extra}>{body}</MODULE>\n'


def params(flat, **values):
    inner = ''.join(f'<PARAMETER NAME="{k}" VALUE="{v}"/>' for k, v in values.items())
    return inner if flat else f'<PARAMETERS>{inner}</PARAMETERS>'


def group(flat, name, items):
    return ''.join(items) if flat else f'<{name}S>{"".join(items)}</{name}S>'


def busif(name, rank, bus):
    return f'<BUSINTERFACE NAME="{name}" TYPE="{rank}" BUSNAME="{bus}"/>'


def port(name, signal):
    return f'<PORT NAME="{name}" SIGNAME="{signal}"/>'


def memrange(instance, base, high, memtype='MEMORY', slaves=''):
    return (f'<MEMRANGE INSTANCE="{instance}" BASENAME="C_BASEADDR" BASEVALUE="{base}" '
            f'HIGHVALUE="{high}" MEMTYPE="{memtype}" IS_INSTRUCTION="TRUE" IS_DATA="TRUE" '
            f'ACCESS="READ_ONLY">{slaves}</MEMRANGE>')


def design(flat):
    version = '1.1' if flat else '1.2'
    entry = 'MODULE' if flat else 'PERIPHERAL'
    slaves = '<SLVINTERFACES/>' if flat else '<SLAVES/>'
    cpu = module('cpu0', 'kelvane',
                 params(flat, C_DEBUG_ENABLED='1') +
                 group(flat, 'BUSINTERFACE', [busif('DEBUG', 'TARGET', 'dbg0')]) +
                 group(flat, 'PORT', [port('DBG_CLK', 'clk0')]) +
                 '<MEMORYMAP>' + memrange('ram', '0x0', '0xFFFF') +
                 memrange('io', '0x40000000', '0x4000FFFF', 'REGISTER', slaves) +
                 memrange('wrap', '0xFFFFFFFF', '0') + '</MEMORYMAP>' +
                 f'<PERIPHERALS><{entry} INSTANCE="uart"/><{entry} INSTANCE="ram"/></PERIPHERALS>',
                 IPTYPE='PROCESSOR', HWVERSION='8.40.b')
    dbg = module('dbg', 'kvdm', params(flat, C_KV_DBG_PORTS='2') +
                 group(flat, 'BUSINTERFACE', [busif('KVDEBUG_0', 'INITIATOR', 'dbg0')]))
    old = module('olddbg', 'lanex_kvdm', params(flat, C_KV_DBG_PORTS='1') +
                 group(flat, 'PORT', [port('Dbg_Clk_0', 'clk0')]))
    arm = module('arm0', 'corx_a9',
                 group(flat, 'PORT', [port('JTGCORXTDI', 's0'), port('CORXJTGTDO', 's1')]) +
                 group(flat, 'BUSINTERFACE', [busif('JTAGTSR', 'TARGET', 'j0')]),
                 IPTYPE='PROCESSOR')
    chain = module('jtag', 'jtagtsr_cntlr', params(flat, C_NUM_TSR_USED='1') +
                   group(flat, 'PORT', [port('JTGCORXTDI_1', 's0'), port('CORXJTGTDO_Last', 's1')]),
                   HWVERSION='1.00.b')
    bus = module('jtag2', 'jtagtsr_cntlr', params(flat, C_NUM_TSR_USED='1') +
                 group(flat, 'BUSINTERFACE', [busif('JTAGTSR0', 'INITIATOR', 'j0')]),
                 HWVERSION='2.00.a')
    mem = module('ram', 'lanex_bram_if_cntlr') + module('ddr', 'my_ddr_ctrl')
    return description(version, cpu + dbg + old + arm + chain + bus + mem)


def load_seeds():
    seeds = {}
    for path in sorted(glob.glob(os.path.join(ROOT, 'examples', 'designs', '*.xml'))):
        with open(path, 'rb') as f:
            seeds['example-' + os.path.basename(path)] = f.read()
    seeds['grouped.xml'] = design(False)
    seeds['flat.xml'] = design(True)
    for version in ['1.0', '1.10', '1.', '2.0', '01.1', ' 1.1', '', None]:
        seeds[f'version-{version!r}.xml'] = description(version, module('m', 't'))
    seeds['has-errors.xml'] = description('1.2', '', 'HAS_ERRORS="TRUE"')
    seeds['has-errors-lower.xml'] = description('1.2', '', 'HAS_ERRORS="true"')
    seeds['no-systeminfo.xml'] = '<SYSTEM QLNVERSION="1.2"><MODULES/></SYSTEM>'
    seeds['odd-names.xml'] = description('1.2', module('', '') + module('*', '*') +
                                         module('a]b', 'x)y') + module('a b', ' lead') +
                                         module('\u00b5', 'caf\u00e9'))
    seeds['billion-laughs.xml'] = billion_laughs(10)
    seeds['external-entity.xml'] = (
        '<!DOCTYPE SYSTEM [<!ENTITY secret SYSTEM "/etc/hostname">]>\n' +
        description('1.2', module('&secret;', 't')).split('\n', 1)[1])
    seeds['external-entity-content.xml'] = (
        '<!DOCTYPE SYSTEM [<!ENTITY secret SYSTEM "/etc/hostname">]>\n'
        '<SYSTEM QLNVERSION="1.2"><SYSTEMINFO/>&secret;</SYSTEM>')
    seeds['external-dtd.xml'] = (
        '<!DOCTYPE SYSTEM SYSTEM "/etc/hostname">\n'
        '<SYSTEM QLNVERSION="1.2"><SYSTEMINFO ARCH="&undeclared;"/></SYSTEM>')
    seeds['internal-entity.xml'] = (
        '<!DOCTYPE SYSTEM [<!ENTITY v "1.2"><!ATTLIST SYSTEMINFO ARCH CDATA "dflt">]>\n'
        '<SYSTEM QLNVERSION="&v;"><SYSTEMINFO DEVICE="&#x41;&amp;"/></SYSTEM>')
    seeds['nesting.xml'] = (description('1.2', '<MODULE>' * 2000 + '</MODULE>' * 2000))
    seeds['many-attributes.xml'] = description(
        '1.2', '', ' '.join(f'A{i}="{i}"' for i in range(2000)))
    seeds['invalid-utf8.xml'] = description('1.2', module('\udcff', 't')).encode(
        'utf-8', 'surrogateescape')
    seeds['nul.xml'] = description('1.2', '').encode().replace(b'MODULES', b'MOD\0LES', 1)
    utf16 = description('1.2', module('\u00b5', 't'))
    seeds['utf16le-bom.xml'] = b'\xff\xfe' + utf16.encode('utf-16-le')
    seeds['utf16be-bom.xml'] = b'\xfe\xff' + utf16.encode('utf-16-be')
    seeds['utf16le.xml'] = utf16.encode('utf-16-le')
    seeds['utf16be.xml'] = utf16.encode('utf-16-be')
    seeds['latin1.xml'] = ('<?xml version="1.0" encoding="ISO-8859-1"?>' +
                           description('1.2', module('\u00e9', 't')).split('\n', 1)[1]).encode(
                               'latin-1')
    seeds['unknown-encoding.xml'] = '<?xml version="1.0" encoding="EBCDIC-XX"?><SYSTEM/>'
    seeds['truncated.xml'] = design(False)[:300]
    seeds['empty.xml'] = ''
    return seeds


def billion_laughs(levels):
    lines = ['<!DOCTYPE SYSTEM [', '<!ENTITY lol0 "lol">']
    for i in range(1, levels):
        lines.append(f'<!ENTITY lol{i} "' + f'&lol{i - 1};' * 10 + '">')
    lines.append(']>')
    lines.append(f'<SYSTEM QLNVERSION="1.2"><SYSTEMINFO ARCH="&lol{levels - 1};"/></SYSTEM>')
    return '\n'.join(lines)


def path_seeds():
    values = ['cpu', '', '*', 'a b', 'x)y', 'x]y', '(', '\u00b5 /', 'C_A', 'late', ' cpu']
    templates = [
        'MODULES/MODULE[(@INSTANCE = %s)]', 'MODULES/MODULE[@INSTANCE = %s]',
        'MODULES/MODULE[@INSTANCE = %s]/PARAMETERS/PARAMETER[(@NAME = %s)]',
        'MODULES/MODULE[(@IPTYPE = PROCESSOR) and (@MODTYPE = %s)]',
        'MODULES/MODULE[@INSTANCE = %s]/PERIPHERALS/PERIPHERAL',
    ]
    seeds = {}
    n = 0
    for t in templates:
        for v in values:
            seeds[f'path-{n:03d}'] = t.replace('%s', v)
            n += 1
    for bad in ['', '/', 'MODULES/', '//', '[', 'MODULES[', 'MODULES[@', 'MODULES[@A', 'MODULES[@A =',
                'MODULES[(@A = b) and', 'MODULES[(@A = b) or (@B = c)]', 'MODULES]',
                'MODULES/MODULE[(@A = 1) and (@B = 2) and (@C = 3) and (@D = 4) and (@E = 5) and '
                '(@F = 6) and (@G = 7) and (@H = 8) and (@I = 9)]',
                'MODULES\0/MODULE', 'MODULES/MODULE[@INSTANCE = cpu]x']:
        seeds[f'path-{n:03d}'] = bad
        n += 1
    # Formatted-value seeds: the first byte splits the rest into instance and parameter name.
    for inst, name in [('cpu', 'C_A'), ('new', ''), ('a b', 'x y'), ('<&">', '\t\n'),
                       ('\u00b5', '\u20ac'), ('x)y', '('), ('a)b', 'a]b'), ("it's", '"q"'),
                       ('x[1]', '%s'), ('a) and (@MODTYPE = t', '[@NAME = x]'), ('a/b', '*')]:
        raw_inst = inst.encode()
        seeds[f'value-{n:03d}'] = bytes([len(raw_inst)]) + raw_inst + name.encode()
        n += 1
    return seeds


def addr_seeds():
    def build(kind, value):
        return bytes([kind]) + struct.pack('>I', value)

    def pair(slot, base, high):
        return bytes([0, slot, 0]) + build(2, base) + build(2, high)

    def check(a, b):
        return bytes([3, a, b])

    def union(a, b, out):
        return bytes([4, a, b, out])

    def set_size(slot, value):
        return bytes([1, slot, 0, 2]) + build(2, value)

    cases = [
        (10, 20, 21, 30), (10, 20, 20, 30), (10, 20, 15, 30), (10, 20, 22, 30),
        (0, 0xFFFFFFFF, 0, 0), (1, 0xFFFFFFFF, 0, 0), (0xFFFFFFF0, 0xFFFFFFFF, 0, 5),
        (5, 5, 6, 9), (20, 10, 0, 100), (0, 100, 10, 20), (0, 10, 5, 20),
    ]
    seeds = {}
    for i, (b1, h1, b2, h2) in enumerate(cases):
        seeds[f'pairs-{i:02d}'] = (pair(0, b1, h1) + pair(1, b2, h2) + check(0, 1) + check(1, 0) +
                                   union(0, 1, 2) + union(0, 1, 0) + check(0, 0))
    seeds['set-size'] = (pair(0, 100, 200) + set_size(0, 50) + set_size(0, 1) + set_size(0, 0) +
                         pair(1, 0, 0) + set_size(1, 0) + check(0, 1))
    seeds['range'] = bytes([5, 0, 0]) + build(2, 0) + build(2, 0xFFFFFFFF)
    seeds['default'] = check(0, 1) + union(0, 1, 2)
    return seeds


def split_seeds():
    """Descriptions with many top-level modules, so that reading in pieces has split points,
    and the markup a split must never fall into."""
    body = ''.join(module(f'm{i}', 'kelvane' if i % 4 == 0 else 'uart', params(False, C_X=str(i)))
                   for i in range(12))
    tricky = (' <MODULE INSTANCE="t"><!-- <MODULE INSTANCE="c"> --><![CDATA[ <MODULE> ]]>'
              '<?pi <MODULE> ?><X A="&lt;MODULE>" B=\'"/>\'/></MODULE>\n')
    seeds = {
        'plain.xml': description('1.2', body),
        'markup.xml': description('1.2', body[:len(body) // 2] + tricky + body[len(body) // 2:]),
        'one-line.xml': description('1.1', body).replace('\n', ' '),
        'crlf.xml': description('1.2', body).replace('\n', '\r\n'),
        'multibyte.xml': '\ufeff' + description('1.2', body.replace('m5', 'm\u00e9\u20ac5')),
        'ascii.xml': description('1.2', body).replace('<?xml version="1.0"?>',
                                                      '<?xml version="1.0" encoding="US-ASCII"?>'),
        'broken-later.xml': description('1.2', body + ' <X></Y>\n'),
    }
    return seeds


def write(target, seeds):
    folder = os.path.join(HERE, 'corpus', target)
    os.makedirs(folder, exist_ok=True)
    for name in os.listdir(folder):
        if not name.startswith('regression-'):
            os.remove(os.path.join(folder, name))
    for name, content in seeds.items():
        data = content.encode('utf-8', 'surrogateescape') if isinstance(content, str) else content
        safe = re.sub(r'[^A-Za-z0-9.-]', '_', name)
        with open(os.path.join(folder, 'seed-' + safe), 'wb') as f:
            f.write(data)


def main():
    write('load', load_seeds())
    write('path_query', path_seeds())
    write('addr_pair', addr_seeds())
    write('split_load', split_seeds())
    return 0


if __name__ == '__main__':
    sys.exit(main())
