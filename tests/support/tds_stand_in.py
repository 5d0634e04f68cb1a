#!/usr/bin/env python3
"""The stand-in SQL Server of the shared folder (tools/tds/fake_tds_server.py), extended with what the
MSSQL flavour's write queue sends, so that a whole import runs through it grouped as well as row by row
and the two toy bases can be compared:

- INSERT INTO t (a, b) VALUES (...), (...): many rows, refused whole when one key is already held or
  given twice (nothing inserted), as the server does;
- UPDATE qn_target SET a = qn_rows.v1 FROM t AS qn_target JOIN (VALUES ...) AS qn_rows (v1, ...) ON ...;
- the queue's description of a table (FROM sys.columns c WHERE c.object_id = OBJECT_ID(?)), answered
  from the toy base: no constraint but the primary key, the collation SQL_Latin1_General_CP1_CI_AS;
- transactions and savepoints: BEGIN / COMMIT / ROLLBACK (transaction-manager requests) and
  SAVE TRANSACTION n / ROLLBACK TRANSACTION n, a copy of the toy base taken and put back;
- --dump FILE: the toy base written as JSON (every table's columns and rows, sorted) at each commit
  and when a connection closes.

Names quoted "name" or [name] are compared without regard to case, as the shared server does.

usage: tds_stand_in.py --shared PATH/fake_tds_server.py [--dump FILE] PORT LOG.jsonl [its options]
"""
import argparse, copy, json, os, re, sys, types, zlib

ours = argparse.ArgumentParser(add_help=False)
ours.add_argument('--shared', required=True)
ours.add_argument('--dump')
mine, rest = ours.parse_known_args()

source = open(mine.shared, encoding='utf-8').read().rstrip()
if not source.endswith('\nmain()'):
    sys.exit(f'{mine.shared}: the stand-in no longer ends with main(): update {__file__}')
server = types.ModuleType('fake_tds_server')
server.__file__ = mine.shared
sys.argv = [mine.shared] + rest
exec(compile(source[:-len('main()')], mine.shared, 'exec'), server.__dict__)

BASE = server.BASE
IDENT = r'(?:\[[^\]]+\]|"[^"]+"|[A-Za-z_][A-Za-z0-9_]*)'
QNAME = rf'{IDENT}(?:\.{IDENT})?'
PARAM = re.compile(r'@P\d+$')
SESSIONS = {}  # connection number -> its session


def unquoted(name):
    name = name.strip()
    return name[1:-1] if name[:1] in '["' else name


def table_of(name):
    return BASE.get(unquoted(name.split('.')[-1]) if '.' in name and not name.startswith('"') else unquoted(name))


def answer(count=None, error=None, sets=()):
    a = server.Answer()
    a.count, a.error, a.sets = count, error, list(sets)
    return a


def rows_of_values(text):
    """'(@P1, @P2), (@P3, @P4)' -> [['@P1', '@P2'], ['@P3', '@P4']]"""
    return [server.split_top(part.strip()[1:-1]) for part in server.split_top(text)]


def key_of(table, row):
    return [server.norm(row.get(c.lower())) for c in table.key]


# ---------------------------------------------------------------- the write queue's statements
def grouped_insert(st, values):
    m = re.match(rf'INSERT INTO ({QNAME})\s*\((.*?)\)\s*VALUES\s*(\(.*\))\s*$', st, re.I | re.S)
    if not m: return None
    table = table_of(m.group(1))
    columns = [unquoted(c).lower() for c in m.group(2).split(',')]
    new = []
    for exprs in rows_of_values(m.group(3)):
        if len(exprs) != len(columns) or not all(PARAM.match(e.strip()) for e in exprs): return None
        new.append({c: values.pop(0) for c in columns})
    if table is None: return answer(count=len(new))
    if table.key:
        held = {json.dumps(key_of(table, r), default=str) for r in table.rows}
        for row in new:
            k = json.dumps(key_of(table, row), default=str)
            if k in held: return answer(error='dupkey')
            held.add(k)
    table.rows.extend(new)
    return answer(count=len(new))


def grouped_update(st, values):
    m = re.match(rf'UPDATE qn_target SET (.*?) FROM ({QNAME}) AS qn_target JOIN \(VALUES (.*)\) AS qn_rows \((.*?)\)'
                 rf' ON (.*)$', st, re.I | re.S)
    if not m: return None
    table = table_of(m.group(2))
    names = [n.strip().lower() for n in m.group(4).split(',')]
    sets = [(unquoted(c).lower(), v.strip().split('.')[1].lower())
            for c, v in (part.split('=') for part in server.split_top(m.group(1)))]
    conds = [(unquoted(c.strip().split('.', 1)[1]).lower(), v.strip().split('.')[1].lower())
             for c, v in (part.split('=') for part in re.split(r'\s+AND\s+', m.group(5), flags=re.I))]
    changed = 0
    for exprs in rows_of_values(m.group(3)):
        source = {n: values.pop(0) for n in names[:len(exprs)]}
        for row in (table.rows if table else []):
            if server.matches(row, [(c, source[v]) for c, v in conds]):
                for c, v in sets: row[c] = source[v]
                changed += 1
    return answer(count=changed)


def object_id(table):
    return zlib.crc32(table.name.lower().encode()) & 0x7FFFFFFF


def queueable_facts(st, values):
    if not re.search(r'FROM sys\.columns c WHERE c\.object_id = OBJECT_ID\(@P1\)', st, re.I): return None
    table = table_of(str(values[-1])) if values else None
    columns = [('name', 'NVARCHAR', 128), ('type', 'NVARCHAR', 128), ('chars', 'INT', 4), ('nullable', 'INT', 4),
               ('key', 'INT', 4), ('special', 'INT', 4), ('collation', 'NVARCHAR', 128), ('codepage', 'INT', 4),
               ('refusers', 'INT', 4), ('object', 'INT', 4)]
    rows = []
    for name, declared, length in (table.cols if table else []):
        words = declared.upper().split()
        kind = words[0].lower()
        text = kind in ('varchar', 'nvarchar', 'char', 'nchar')
        in_key = [k.lower() for k in table.key].index(name.lower()) + 1 if name.lower() in [k.lower() for k in table.key] else None
        rows.append([name, kind, length if text else None, 0 if in_key or 'NOT' in words else 1, in_key,
                     1 if 'IDENTITY' in words or 'DEFAULT' in words else 0,
                     'SQL_Latin1_General_CP1_CI_AS' if text else None, 1252 if text else None, 0, object_id(table)])
    return answer(sets=[(columns, rows)])


# ---------------------------------------------------------------- transactions and savepoints
def snapshot():
    return {name: copy.deepcopy(t) for name, t in BASE.tables.items()}


def restore(saved):
    BASE.tables = {name: copy.deepcopy(t) for name, t in saved.items()}


def savepoint(st, session):
    m = re.match(r'(SAVE|ROLLBACK) TRAN(?:SACTION)?\s+(\w+)\s*$', st, re.I)
    if not m: return None
    saves = session.setdefault('saves', {})
    if m.group(1).upper() == 'SAVE':
        saves[m.group(2).lower()] = snapshot()
    elif m.group(2).lower() in saves:
        restore(saves[m.group(2).lower()])
    return answer()


def dump():
    if not mine.dump: return
    tables = {}
    for t in sorted(BASE.tables.values(), key=lambda t: t.name.lower()):
        names = [c[0] for c in t.cols]
        rows = sorted(json.dumps([r.get(n.lower()) for n in names], default=str, ensure_ascii=False) for r in t.rows)
        tables[t.name] = {'columns': names, 'rows': rows}
    with open(mine.dump + '.new', 'w', encoding='utf-8') as out:
        json.dump(tables, out, ensure_ascii=False, indent=0)
    os.replace(mine.dump + '.new', mine.dump)


def transaction_step(conn, request):
    session = SESSIONS.get(conn, {})
    if request == 'begin':
        session['transaction'] = snapshot()
    elif request == 'commit':
        session.pop('transaction', None)
        dump()
    elif request == 'rollback' and 'transaction' in session:
        restore(session.pop('transaction'))
    if request in ('commit', 'rollback'): session.pop('saves', None)


# ---------------------------------------------------------------- hooked into the shared server
shared_run_statement, shared_log, shared_init = server.run_statement, server.log, server.Conn.__init__


def run_statement(sql, values, session):
    st = sql.strip()
    if server.args.fail and re.search(server.args.fail, st, re.I | re.S):
        return shared_run_statement(sql, values, session)
    for handler in (lambda: savepoint(st, session), lambda: queueable_facts(st, list(values)),
                    lambda: grouped_update(st, list(values)), lambda: grouped_insert(st, list(values))):
        a = handler()
        if a is not None: return a
    return shared_run_statement(sql, values, session)


def log(**entry):
    shared_log(**entry)
    if entry.get('event') == 'tm': transaction_step(entry.get('conn'), entry.get('request'))
    if entry.get('event') == 'closed': dump()


def init(self, sock, n):
    shared_init(self, sock, n)
    SESSIONS[n] = self.session


server.run_statement, server.log, server.Conn.__init__ = run_statement, log, init
server.main()
