#!/usr/bin/env python3
"""Prints each text file given (UTF-8, one a language: message catalogues through
msgunfmt, manual pages through man -l), reads the PDF back with pdftotext (its
layout order and -raw) and mutool, and counts the file's lines found in order in
the text read back, white space, hyphens and format characters left out on both
sides. One line per file: name, lines, % found anywhere by poppler and by MuPDF,
then poppler found in order and %, poppler -raw %, MuPDF found in order and %.
TESS names the program, OUTDIR the folder for the PDFs and texts, TESS_ARGS the
print options, JOBS the processes run side by side."""
import os, subprocess, sys, unicodedata, json
from multiprocessing import Pool

BIN = os.environ.get('TESS', 'build/bin/Tessaline')
OUT = os.environ.get('OUTDIR', 'readback')
EXTRA = os.environ.get('TESS_ARGS', '--font-size=16 --set Format.PrintPageNumber=0').split()

HYPHENS = set('-\u2010\u00AD')
def norm(s):
    # poppler joins a row that ends in a hyphen to the next without it: hyphens
    # are left out of the count (and counted apart).
    return ''.join(c for c in s if not c.isspace() and c not in HYPHENS and unicodedata.category(c) not in ('Cf', 'Cc', 'Zs', 'Zl', 'Zp'))

def count(lines, text):
    s = norm(text)
    pos, ok, bad = 0, 0, []
    for i, l in enumerate(lines):
        n = norm(l)
        if not n:
            continue
        idx = s.find(n, pos)
        if idx >= 0 and idx - pos <= 4000 + 4 * len(n):
            ok += 1; pos = idx + len(n)
        else:
            bad.append(i)
    return ok, bad

def run(path):
    name = os.path.basename(os.path.dirname(path)) + '-' + os.path.basename(path)[:-4]
    pdf = f'{OUT}/{name}.pdf'
    env = dict(os.environ, QT_QPA_PLATFORM='offscreen')
    r = subprocess.run([BIN, '-q', f'--print-to={pdf}', '--no-header', '--encoding=UTF-8', *EXTRA, path],
                       capture_output=True, env=env)
    if r.returncode != 0:
        return name, None
    lines = open(path, encoding='utf-8', errors='replace').read().split('\n')
    res = {'lines': sum(1 for l in lines if norm(l))}
    pt = subprocess.run(['pdftotext', '-enc', 'UTF-8', pdf, '-'], capture_output=True).stdout.decode('utf-8', 'replace')
    mu = subprocess.run(['mutool', 'draw', '-q', '-F', 'txt', '-o', '-', pdf], capture_output=True).stdout.decode('utf-8', 'replace')
    raw = subprocess.run(['pdftotext', '-raw', '-enc', 'UTF-8', pdf, '-'], capture_output=True).stdout.decode('utf-8', 'replace')
    for key, text in (('poppler', pt), ('raw', raw), ('mupdf', mu)):
        ok, bad = count(lines, text)
        res[key] = ok
        st = norm(text)
        res[key + '_any'] = ok + sum(1 for i in bad if norm(lines[i]) in st)
        res[key + '_bad'] = bad[:30]
        open(f'{OUT}/{name}.{key}.txt', 'w').write(text)
    return name, res

if __name__ == '__main__':
    os.makedirs(OUT, exist_ok=True)
    files = sys.argv[1:]
    with Pool(int(os.environ.get('JOBS', '5'))) as p:
        results = dict(p.map(run, files, chunksize=1))
    json.dump(results, open(f'{OUT}/results.json', 'w'), ensure_ascii=False, indent=0)
    for name, r in sorted(results.items()):
        if r is None:
            print(f'{name}: print failed'); continue
        n = r['lines']
        print(f"{name}\t{n}\t{100*r['poppler_any']/max(n,1):.2f}\t{100*r['mupdf_any']/max(n,1):.2f}\t{r['poppler']}\t{100*r['poppler']/max(n,1):.2f}\t{100*r['raw']/max(n,1):.2f}\t{r['mupdf']}\t{100*r['mupdf']/max(n,1):.2f}")
