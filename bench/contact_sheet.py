"""The contact sheet's bench (see bench/contact-sheet, which makes the
pictures and calls this): the real program under a display of its own,
driven through WebKitWebDriver, side by side with gdk-pixbuf-thumbnailer.

Usage: contact_sheet.py BUILD PICTURES [CASE...]
"""
import datetime
import glob
import json
import os
import random
import shutil
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

build, pictures = (sys.argv[1:3] + ['', ''])[:2]
program = os.path.realpath(os.path.join(build, 'vamu'))
started_children = []


def now_ms():
    return time.time() * 1000


def wait_for(check, limit, pause=0.05):
    until = time.time() + limit
    while True:
        value = check()
        if value or time.time() > until:
            return value
        time.sleep(pause)


def stop(child):
    if child.poll() is None:
        child.terminate()
        try:
            child.wait(5)
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()


def processes():
    """{pid: (parent pid, state, executable)} of every process /proc shows."""
    found = {}
    for name in os.listdir('/proc'):
        if not name.isdigit():
            continue
        try:
            with open('/proc/%s/stat' % name) as stat:
                text = stat.read()
        except OSError:
            continue
        # pid (comm) state ppid ...: the name may hold blanks and brackets.
        fields = text[text.rfind(')') + 2:].split()
        try:
            executable = os.readlink('/proc/%s/exe' % name)
        except OSError:
            executable = ''
        found[int(name)] = (int(fields[1]), fields[0], executable)
    return found


def below(ancestor, table):
    """The pids of the processes below `ancestor`."""
    found = []
    for pid, (parent, _, _) in table.items():
        up = parent
        while up > 1 and up != ancestor:
            up = table[up][0] if up in table else 0
        if up == ancestor:
            found.append(pid)
    return found


def ended(pid):
    """Gone, or a zombie its parent has not reaped yet."""
    try:
        with open('/proc/%d/stat' % pid) as stat:
            text = stat.read()
    except OSError:
        return True
    return text[text.rfind(')') + 2:].split()[0] in ('Z', 'X')


def memory(pid):
    """{'rss', 'pss', 'private'} of a process in bytes, from its
    smaps_rollup. PSS shares the engine's libraries with every other web
    process on the machine, so it moves with them; RSS and the private
    bytes do not."""
    fields = {}
    with open('/proc/%d/smaps_rollup' % pid) as rollup:
        for line in rollup:
            words = line.split()
            if len(words) >= 2 and words[0].endswith(':'):
                fields[words[0][:-1]] = int(words[1]) * 1024
    return {'rss': fields.get('Rss', 0), 'pss': fields.get('Pss', 0),
            'private': fields.get('Private_Clean', 0) + fields.get('Private_Dirty', 0)}


class Display:
    """Xvfb on a display number of its own between :50 and :99, with openbox."""

    def __init__(self, root):
        self.root = root
        for number in random.sample(range(50, 100), 50):
            if os.path.exists('/tmp/.X%d-lock' % number) or os.path.exists('/tmp/.X11-unix/X%d' % number):
                continue
            self.name = ':%d' % number
            self.xvfb = subprocess.Popen(['Xvfb', self.name, '-screen', '0', '1920x1080x24', '-nolisten', 'tcp'],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if wait_for(lambda: os.path.exists('/tmp/.X11-unix/X%d' % number) or self.xvfb.poll() is not None, 10) \
                    and self.xvfb.poll() is None:
                break
            stop(self.xvfb)
        else:
            sys.exit('contact-sheet: no free display between :50 and :99')
        started_children.append(self.xvfb)
        self.wm = subprocess.Popen(['openbox', '--sm-disable'], env=self.env(os.path.join(root, 'home')),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        started_children.append(self.wm)
        time.sleep(0.5)

    def env(self, home, extra=None):
        os.makedirs(os.path.join(self.root, 'runtime'), mode=0o700, exist_ok=True)
        env = {'PATH': os.environ.get('PATH', '/usr/bin:/bin'), 'DISPLAY': self.name, 'HOME': home,
               'XDG_DATA_HOME': home + '/.local/share', 'XDG_CONFIG_HOME': home + '/.config',
               'XDG_CACHE_HOME': home + '/.cache', 'XDG_RUNTIME_DIR': os.path.join(self.root, 'runtime'),
               'LANG': 'C.UTF-8', 'LIBGL_ALWAYS_SOFTWARE': '1', 'WEBKIT_DISABLE_DMABUF_RENDERER': '1'}
        env.update(extra or {})
        return env

    def close(self):
        stop(self.wm)
        stop(self.xvfb)


class Session:
    """A WebDriver session on the program's own page, with its own home."""

    def __init__(self, display, home):
        sock = socket.socket()
        sock.bind(('127.0.0.1', 0))
        self.port = sock.getsockname()[1]
        sock.close()
        self.driver = subprocess.Popen(['WebKitWebDriver', '--port=%d' % self.port],
                                       env=display.env(home, {'VAMU_AUTOMATION': '1'}),
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        started_children.append(self.driver)
        wait_for(self.ready, 30)
        made = self.request('POST', '/session', {'capabilities': {'alwaysMatch': {
            'webkitgtk:browserOptions': {'binary': program, 'args': []}}}})
        self.id = made['sessionId']
        if not wait_for(lambda: self.script('return typeof window.vamu') == 'object', 90):
            sys.exit('contact-sheet: the page never got its bridge')

    def ready(self):
        try:
            self.request('GET', '/status')
            return True
        except OSError:
            return False

    def request(self, method, path, body=None, allow_failure=False):
        """The answer's value; a refusal ends the bench, unless allowed, when
        it answers None (a window's close may answer "no such window" once
        the window has gone)."""
        data = None if method == 'GET' else json.dumps({} if body is None else body).encode()
        request = urllib.request.Request('http://127.0.0.1:%d%s' % (self.port, path), data=data, method=method,
                                         headers={'Content-Type': 'application/json'})
        try:
            with urllib.request.urlopen(request, timeout=900) as reply:
                return json.loads(reply.read())['value']
        except urllib.error.HTTPError as failure:
            if allow_failure:
                return None
            sys.exit('contact-sheet: WebDriver refused %s %s: %s' % (method, path, failure.read().decode()))
        except OSError:
            if allow_failure:
                return None
            raise

    def script(self, body):
        wrapped = ('const done = arguments[arguments.length - 1];'
                   '(async () => {' + body + '})().then(done, (e) => done({script_error: String(e)}));')
        return self.request('POST', '/session/%s/execute/async' % self.id, {'script': wrapped, 'args': []})

    def click(self, selector, text=None):
        """Clicks the first element the selector finds (with that text, when
        given); answers the page's clock, in milliseconds since 1970, just
        before the click."""
        at = self.script('const found = [...document.querySelectorAll(%s)].filter((e) => %s === null || '
                         'e.textContent.trim() === %s)[0]; if (!found) return null; const at = Date.now(); '
                         'found.click(); return at' % (json.dumps(selector), json.dumps(text), json.dumps(text)))
        if at is None:
            sys.exit('contact-sheet: nothing to click at %s %s' % (selector, text or ''))
        return at

    def key(self, value):
        self.request('POST', '/session/%s/actions' % self.id, {'actions': [{'type': 'key', 'id': 'keyboard', 'actions': [
            {'type': 'keyDown', 'value': value}, {'type': 'keyUp', 'value': value}]}]})

    def program(self):
        """The program's process: the driver's child that runs it."""
        table = processes()
        for pid, (parent, state, executable) in table.items():
            if parent == self.driver.pid and executable == program and state not in ('Z', 'X'):
                return pid
        sys.exit('contact-sheet: the program was not found below its driver')

    def web_process(self):
        """The program's web process (WebKitWebProcess below the driver)."""
        table = processes()
        found = [pid for pid in below(self.driver.pid, table) if os.path.basename(table[pid][2]) == 'WebKitWebProcess']
        if len(found) != 1:
            sys.exit('contact-sheet: %d web processes below the driver, not one' % len(found))
        return found[0]

    def close(self):
        """Closes the window as its close button would, and waits for the
        program to end its own way: it writes its files and its log on the
        way out. The session is ended only then, since the driver kills a
        program still running when its session ends."""
        pid = self.program()
        self.request('DELETE', '/session/%s/window' % self.id, allow_failure=True)
        # Limits fit a machine five times busier than its cores.
        if not wait_for(lambda: ended(pid), 300, 0.1):
            sys.exit('contact-sheet: the program did not end within 300 s of its window\'s close')
        self.request('DELETE', '/session/%s' % self.id, allow_failure=True)
        stop(self.driver)


def make_home(root, name, settings, folders):
    """A home with the settings text and its Desktop (and subfolders) holding
    links to the pictures: {folder under Desktop: [picture files]}."""
    home = os.path.join(root, name)
    for folder, files in folders.items():
        target = os.path.join(home, 'Desktop', folder)
        os.makedirs(target, exist_ok=True)
        for path in files:
            os.link(path, os.path.join(target, os.path.basename(path)))
    with open(os.path.join(home, 'vamu.toml'), 'w') as out:
        out.write(settings)
    return home


# What the page answers about its tiles: how many cells, how many drawn.
TILES = """
const cells = [...document.querySelectorAll('[data-path]')]
const drawn = cells.filter((cell) => { const tile = cell.querySelector('canvas, img'); return tile && tile.hasAttribute('style') })
return { cells: cells.length, drawn: drawn.length, first: cells[0]?.dataset.path ?? '' }
"""

RENDERER = """
const report = await window.vamu.invoke('memory_report')
return report.processes.filter((p) => p.kind === 'renderer').reduce((sum, p) => sum + p.bytes, 0)
"""


def log_rows(home):
    """The page's measurement rows of the log the program wrote at exit
    (it has ended: Session.close), with their times as milliseconds since
    1970."""
    files = glob.glob(os.path.join(home, 'vamu-temp', '*.txt'))
    if not files:
        sys.exit('contact-sheet: the program wrote no log')
    day = datetime.datetime.now(datetime.timezone.utc).date()
    rows = []
    for line in open(files[0], encoding='utf-8'):
        words = line.split()
        if len(words) < 3 or not words[0].startswith('window-') or words[2] not in ('thumb', 'load', 'bucket'):
            continue
        clock = datetime.datetime.strptime(words[1], '%H:%M:%S.%f').time()
        at = datetime.datetime.combine(day, clock, datetime.timezone.utc).timestamp() * 1000
        cells = words[2:15]
        rows.append({'at': at, 'what': cells[0], 'hit': cells[4], 'disk': cells[9], 'render': cells[10],
                     'path': words[15] if len(words) > 15 else ''})
    return rows


def mean(values):
    return sum(values) / len(values) if values else 0


def welcome(session):
    """Waits for the welcome text, then for the window's start to settle (its
    launch and memory-at-rest reports), as a person would before clicking."""
    if not wait_for(lambda: session.script("return document.querySelector('.myWelcomeButton') !== null"), 30):
        sys.exit('contact-sheet: the welcome text never showed')
    time.sleep(3)


def case_photographs(root, display, folder='jpegs', what='photographs'):
    photos = sorted(glob.glob(os.path.join(pictures, folder, '*.jpg')))
    # One bucket on the page keeps the page to the Desktop's 120.
    home = make_home(root, folder, '[sheet]\nbuckets = 1\n\n[log]\nrecord = true\n', {'': photos})
    session = Session(display, home)
    welcome(session)
    clicked = session.click('.myWelcomeButton', 'Desktop')
    filled = wait_for(lambda: session.script(TILES)['drawn'] >= len(photos) or None, 900, 0.1)
    if not filled:
        sys.exit('contact-sheet: the sheet never drew the %d %s: %s' % (len(photos), what, session.script(TILES)))
    time.sleep(2)  # the page hands its lines down 1500 ms after the last
    session.close()
    rows = log_rows(home)
    thumbs = [row for row in rows if row['what'] == 'thumb' and row['hit'] == 'page']
    loads = [row for row in rows if row['what'] == 'load']
    if len(thumbs) < len(photos):
        sys.exit('contact-sheet: the log has %d page thumbnails of %d' % (len(thumbs), len(photos)))
    last = max(row['at'] for row in thumbs)
    first = min(row['at'] for row in thumbs)
    read = mean([float(row['disk']) for row in loads])
    made = mean([float(row['render']) for row in thumbs])
    earliest = min(thumbs, key=lambda row: row['at'])
    print('sheet: %d %s in %.0f ms from the click, the first after %.0f ms (its own making began %.0f ms '
          'after the click)' % (len(photos), what, last - clicked, first - clicked,
                                earliest['at'] - float(earliest['render']) - clicked))
    # The sheet decodes a photograph itself, after the cache's read.
    print('sheet: a photograph each: read %.0f ms, decode, halving draws and the rest %.0f ms '
          '(of %.0f ms per thumbnail, four at a time)' % (read, max(0.0, made - read), made))
    return {'rate': len(photos) / ((last - clicked) / 1000), 'first': first - clicked, 'photos': photos}


def thumbnailer(photos, scratch):
    out = os.path.join(scratch, 'thumbnailer')
    os.makedirs(out, exist_ok=True)
    start = time.time()
    children = []
    pending = list(photos)
    while pending or children:
        while pending and len(children) < 4:
            path = pending.pop(0)
            children.append(subprocess.Popen(['gdk-pixbuf-thumbnailer', '-s', '128', path,
                                              os.path.join(out, os.path.basename(path) + '.png')]))
        children[0].wait()
        if children[0].returncode != 0:
            sys.exit('contact-sheet: gdk-pixbuf-thumbnailer failed')
        children.pop(0)
    four = time.time() - start
    start = time.time()
    subprocess.run(['gdk-pixbuf-thumbnailer', '-s', '128', photos[-1], os.path.join(out, 'one.png')], check=True)
    one = time.time() - start
    print('gdk-pixbuf-thumbnailer: %d photographs in %.0f ms four at a time, one in a fresh process in %.0f ms'
          % (len(photos), four * 1000, one * 1000))
    return {'rate': len(photos) / four, 'one': one * 1000}


def resting(weigh, seconds=30):
    """The lowest of `weigh()` taken each second for `seconds`: what the web
    process keeps once the engine has let go of what the last filling left.
    It lets go some seconds after a filling ends (about ten on this machine,
    later on a busy one), after a plateau on which two weighings agree, so a
    weighing soon after the filling counts what is about to go, as much as
    a third of it, and a ratio of two such weighings says more of when the
    engine let go than of what the page keeps."""
    lowest = weigh()
    for _ in range(seconds):
        time.sleep(1)
        lowest = min(lowest, weigh())
    return lowest


def case_pages(root, display, turns=10):
    smalls = sorted(glob.glob(os.path.join(pictures, 'pngs', '*.png')))
    folders = {'': smalls}
    for i in range(1, 5):
        folders[str(i)] = smalls
    home = make_home(root, 'pages', '', folders)
    session = Session(display, home)
    welcome(session)
    session.script("window.benchKeys = []; document.addEventListener('keydown', () => benchKeys.push(Date.now()), "
                   "true); return 0")
    sent = []

    def fill(before):
        """Presses a key every quarter second until the page is drawn, a
        page other than `before`."""
        def drawn():
            sent.append(now_ms())
            session.key('x')
            tiles = session.script(TILES)
            return tiles['cells'] > 0 and tiles['drawn'] == tiles['cells'] and tiles['first'] != before and tiles
        tiles = wait_for(drawn, 600, 0.25)
        if not tiles:
            sys.exit('contact-sheet: a page never filled: %s' % session.script(TILES))
        return tiles

    start = session.click('.myWelcomeButton', 'Desktop')
    tiles = fill(None)
    first_page = now_ms() - start
    memory_first = resting(lambda: session.script(RENDERER))
    for _ in range(turns):
        ready = wait_for(lambda: session.script(
            "const next = document.querySelectorAll('.myPagerButton')[1]; return next && !next.disabled"), 120, 0.1)
        if not ready:
            sys.exit('contact-sheet: Next never became ready')
        session.click('.myPagerButton', 'Next \u203a')
        tiles = fill(tiles['first'])
    memory_last = resting(lambda: session.script(RENDERER))
    heard = session.script('return window.benchKeys')
    session.close()
    if len(heard) != len(sent):
        sys.exit('contact-sheet: the page heard %d of %d keys' % (len(heard), len(sent)))
    answers = [page - wd for page, wd in zip(heard, sent)]
    mib = 1024 * 1024
    print('sheet: first page of %d small PNGs in %.0f ms; renderer %.0f MiB after it, %.0f MiB after %d more pages'
          % (tiles['cells'], first_page, memory_first / mib, memory_last / mib, turns))
    print('sheet: %d key presses while filling, answered in %.0f ms at the slowest, %.0f ms on average'
          % (len(answers), max(answers), mean(answers)))
    return {'memory': memory_last / memory_first, 'slowest': max(answers)}


def case_paging_back(root, display, pages=20, per_folder=6):
    """The factory sheet (ten buckets a page) over folders of photographs, a
    bucket each: the renderer weighed on the first page, then after Next
    `pages` times and Previous as many, back on the same first page."""
    photos = sorted(glob.glob(os.path.join(pictures, 'photos', '*.jpg')))
    folders = {}
    for i in range((pages + 2) * 10):
        start = (i * per_folder) % len(photos)
        folders['%03d' % i] = (photos + photos)[start:start + per_folder]
    home = make_home(root, 'paging-back', '', folders)
    session = Session(display, home)
    welcome(session)

    def filled(before):
        def drawn():
            tiles = session.script(TILES)
            return tiles['cells'] > 0 and tiles['drawn'] == tiles['cells'] and tiles['first'] != before and tiles
        tiles = wait_for(drawn, 600, 0.2)
        if not tiles:
            sys.exit('contact-sheet: a page of photographs never filled: %s' % session.script(TILES))
        return tiles

    def turn(button, before):
        ready = wait_for(lambda: session.script(
            "const b = document.querySelectorAll('.myPagerButton')[%d]; return b && !b.disabled" % button), 300, 0.1)
        if not ready:
            sys.exit('contact-sheet: %s never became ready' % ('Next', 'Previous')[button == 0])
        session.script("document.querySelectorAll('.myPagerButton')[%d].click(); return 0" % button)
        return filled(before)

    def settled_weight():
        """The renderer once the engine has put away what the filling left
        (two weighings a second apart within 2%), or after 30 s."""
        time.sleep(3)
        weight = session.script(RENDERER)
        until = time.time() + 30
        while time.time() < until:
            time.sleep(1)
            again = session.script(RENDERER)
            if abs(again - weight) <= 0.02 * weight:
                return again
            weight = again
        return weight

    session.click('.myWelcomeButton', 'Desktop')
    first = filled(None)
    memory_first = settled_weight()
    tiles = first
    for _ in range(pages):
        tiles = turn(1, tiles['first'])
    memory_far = session.script(RENDERER)
    for _ in range(pages):
        tiles = turn(0, tiles['first'])
    if tiles['first'] != first['first']:
        sys.exit('contact-sheet: paging back ended on %s, not on the first page %s' % (tiles['first'], first['first']))
    memory_back = settled_weight()
    session.close()
    mib = 1024 * 1024
    print('sheet: first page of %d photographs, renderer %.0f MiB; %.0f MiB after %d pages forward; %.0f MiB back on '
          'the first page' % (first['cells'], memory_first / mib, memory_far / mib, pages, memory_back / mib))
    return {'memory': memory_back / memory_first, 'pages': pages}


def settled_memory(session, pid):
    """The web process's memory once the engine has put away what the last
    filling left (two weighings of its RSS a second apart within 2%), or
    after 30 s."""
    time.sleep(3)
    weight = memory(pid)
    until = time.time() + 30
    while time.time() < until:
        time.sleep(1)
        again = memory(pid)
        if abs(again['rss'] - weight['rss']) <= 0.02 * weight['rss']:
            return again
        weight = again
    return weight


def case_photograph_pages(root, display, pages=20):
    """Camera-sized photographs, 120 a page (one bucket of 120): the web
    process weighed at rest, after the first page, then after Next `pages`
    times and Previous as many, back on the same first page."""
    photos = sorted(glob.glob(os.path.join(pictures, 'jpegs', '*.jpg')))
    folders = {'%02d' % i: photos for i in range(pages + 1)}
    home = make_home(root, 'photograph-pages', '[sheet]\nbuckets = 1\n\n[bucket]\nimages = %d\n' % len(photos),
                     folders)
    session = Session(display, home)
    welcome(session)
    web = session.web_process()
    rest = settled_memory(session, web)

    def filled(before):
        def drawn():
            tiles = session.script(TILES)
            return tiles['cells'] == len(photos) and tiles['drawn'] == tiles['cells'] and tiles['first'] != before \
                and tiles
        tiles = wait_for(drawn, 900, 0.2)
        if not tiles:
            sys.exit('contact-sheet: a page of camera photographs never filled: %s' % session.script(TILES))
        return tiles

    def turn(button, before):
        ready = wait_for(lambda: session.script(
            "const b = document.querySelectorAll('.myPagerButton')[%d]; return b && !b.disabled" % button), 300, 0.1)
        if not ready:
            sys.exit('contact-sheet: %s never became ready' % ('Next', 'Previous')[button == 0])
        session.script("document.querySelectorAll('.myPagerButton')[%d].click(); return 0" % button)
        return filled(before)

    session.click('.myWelcomeButton', 'Desktop')
    first = filled(None)
    memory_first = settled_memory(session, web)
    tiles = first
    highest = memory(web)
    for _ in range(pages):
        tiles = turn(1, tiles['first'])
        weight = memory(web)
        if weight['rss'] > highest['rss']:
            highest = weight
    for _ in range(pages):
        tiles = turn(0, tiles['first'])
    if tiles['first'] != first['first']:
        sys.exit('contact-sheet: paging back ended on %s, not on the first page %s' % (tiles['first'], first['first']))
    memory_back = settled_memory(session, web)
    if session.web_process() != web:
        sys.exit('contact-sheet: the web process changed while paging')
    session.close()
    mib = 1024 * 1024
    shown = lambda weight: '%.0f MiB RSS (%.0f PSS, %.0f private)' % (
        weight['rss'] / mib, weight['pss'] / mib, weight['private'] / mib)
    print('sheet: web process at rest %s; after the first page of %d camera photographs %s; at most %s over %d pages; '
          'back on the first page %s' % (shown(rest), len(photos), shown(memory_first), shown(highest), pages,
                                         shown(memory_back)))
    return {'first': memory_first['rss'] / rest['rss'], 'back': memory_back['rss'] / memory_first['rss'],
            'pages': pages, 'photos': len(photos)}


def case_screenshots(root, display, pages=10):
    """Screenshots of screen size (PNGs of 1920 x 1080), a page of their own
    (one bucket) in each of `pages` + 1 folders: the web process weighed
    (RSS of its smaps_rollup) once the first page is drawn and once the
    last, each time after the engine has put away what the filling left."""
    shots = sorted(glob.glob(os.path.join(pictures, 'screenshots', '*.png')))
    folders = {'%02d' % i: shots for i in range(pages + 1)}
    home = make_home(root, 'screenshots', '[sheet]\nbuckets = 1\n', folders)
    session = Session(display, home)
    welcome(session)
    web = session.web_process()

    def filled(before):
        def drawn():
            tiles = session.script(TILES)
            return tiles['cells'] == len(shots) and tiles['drawn'] == tiles['cells'] and tiles['first'] != before \
                and tiles
        tiles = wait_for(drawn, 900, 0.2)
        if not tiles:
            sys.exit('contact-sheet: a page of screenshots never filled: %s' % session.script(TILES))
        return tiles

    session.click('.myWelcomeButton', 'Desktop')
    tiles = filled(None)
    memory_first = settled_memory(session, web)
    highest = memory(web)
    for _ in range(pages):
        ready = wait_for(lambda: session.script(
            "const next = document.querySelectorAll('.myPagerButton')[1]; return next && !next.disabled"), 300, 0.1)
        if not ready:
            sys.exit('contact-sheet: Next never became ready')
        session.script("document.querySelectorAll('.myPagerButton')[1].click(); return 0")
        tiles = filled(tiles['first'])
        weight = memory(web)
        if weight['rss'] > highest['rss']:
            highest = weight
    memory_last = settled_memory(session, web)
    if session.web_process() != web:
        sys.exit('contact-sheet: the web process changed while paging')
    session.close()
    mib = 1024 * 1024
    print('sheet: web process after the first page of %d screenshots %.0f MiB RSS, at most %.0f MiB over %d more '
          'pages, %.0f MiB RSS after the last' % (len(shots), memory_first['rss'] / mib, highest['rss'] / mib, pages,
                                                 memory_last['rss'] / mib))
    return {'memory': memory_last['rss'] / memory_first['rss'], 'pages': pages}


CASES = ('photographs', 'photographs-24mp', 'pages', 'screenshots', 'paging-back', 'photograph-pages')


def main():
    chosen = sys.argv[3:] or list(CASES)
    unknown = [name for name in chosen if name not in CASES]
    if unknown:
        sys.exit('contact-sheet: no case %s (the cases: %s)' % (', '.join(unknown), ', '.join(CASES)))
    root = tempfile.mkdtemp(prefix='run-', dir=pictures)
    display = Display(root)
    sheet = anchor = big = big_anchor = pages = shots = back = photographs = None
    try:
        if 'photographs' in chosen:
            sheet = case_photographs(root, display)
            anchor = thumbnailer(sheet['photos'], root)
        if 'photographs-24mp' in chosen:
            big = case_photographs(root, display, 'jpegs-24mp', 'photographs of 24 MP')
            big_anchor = thumbnailer(big['photos'], root)
        if 'pages' in chosen:
            pages = case_pages(root, display)
        if 'screenshots' in chosen:
            shots = case_screenshots(root, display)
        if 'paging-back' in chosen:
            back = case_paging_back(root, display)
        if 'photograph-pages' in chosen:
            photographs = case_photograph_pages(root, display)
    finally:
        display.close()
        for child in started_children:
            stop(child)
        shutil.rmtree(root, ignore_errors=True)
    if sheet:
        print('ratio: thumbnails per second, sheet / gdk-pixbuf-thumbnailer x4 = %.2f (goal >= 0.5)'
              % (sheet['rate'] / anchor['rate']))
        print('ratio: first thumbnail, gdk-pixbuf-thumbnailer one file / sheet from the click = %.2f (goal >= 0.1)'
              % (anchor['one'] / sheet['first']))
    if big:
        print('ratio: thumbnails per second, a page of %d photographs of 24 MP, sheet / gdk-pixbuf-thumbnailer x4 '
              '= %.2f (goal >= 0.2)' % (len(big['photos']), big['rate'] / big_anchor['rate']))
    if pages:
        print('ratio: web-view memory after ten pages / after the first = %.2f (goal <= 1.5)' % pages['memory'])
        print('ratio: slowest key answer while filling / 100 ms = %.2f (goal <= 1.0)' % (pages['slowest'] / 100))
    if shots:
        print('ratio: web process after %d pages of screenshots / after the first = %.2f (goal <= 1.5)'
              % (shots['pages'], shots['memory']))
    if back:
        print('ratio: web process memory back on the first page after %d pages / first time = %.2f (goal <= 1.2)'
              % (back['pages'], back['memory']))
    if photographs:
        print('ratio: web process after the first page of %d photographs / at rest = %.2f (goal <= 3)'
              % (photographs['photos'], photographs['first']))
        print('ratio: back on the first page after %d pages / the first time = %.2f (goal <= 1.2)'
              % (photographs['pages'], photographs['back']))


if __name__ == '__main__':
    main()
