// Opens the parcel signing page in headless Chromium at a phone's viewport and, unless told to
// only read it, signs: a name, a stroke drawn with pointer events, the acknowledgement, submit.
// Prints one JSON line: {"message": the page's message text, "hasForm": whether the form shows,
// "inkPixels": dark pixels on the pad after drawing}.
//
//   node signing_page.mjs <url> <sign|read> [name] [screenshot.png]
import CDP from 'chrome-remote-interface';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const [url, mode = 'read', name = 'Robin Tablet', screenshot] = process.argv.slice(2);
const browserPath = process.env.KORVALINDE_CHROMIUM || 'chromium-headless-shell';
const profile = mkdtempSync(join(tmpdir(), 'signing-page-'));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// The test's workspace server has a certificate of its own test CA. The command may be a script
// that starts the browser without exec (Debian's is): the browser and its helpers go in a process
// group of their own, which is ended whole.
const browser = spawn(browserPath, [
  '--headless', '--no-sandbox', '--disable-gpu', '--remote-debugging-port=0', '--ignore-certificate-errors',
  `--user-data-dir=${profile}`, 'about:blank'], { stdio: ['ignore', 'ignore', 'pipe'], detached: true });

// Ends every process of the browser's group and waits until none is left.
async function endBrowser() {
  const alive = () => { try { process.kill(-browser.pid, 0); return true; } catch { return false; } };
  if (alive())
    process.kill(-browser.pid, 'SIGKILL');
  for (let i = 0; i < 200 && alive(); i++)
    await sleep(25);
}

function devToolsPort() {
  return new Promise((resolve, reject) => {
    let seen = '';
    const timer = setTimeout(() => reject(new Error('the browser did not start: ' + seen)), 20000);
    browser.stderr.on('data', (chunk) => {
      seen += chunk;
      const m = /DevTools listening on ws:\/\/[^:]+:(\d+)\//.exec(seen);
      if (m) { clearTimeout(timer); resolve(Number(m[1])); }
    });
    browser.on('exit', (code) => reject(new Error('the browser exited with ' + code + ': ' + seen)));
  });
}

async function main() {
  const port = await devToolsPort();
  const client = await CDP({ port });
  const { Page, Runtime, Input, Emulation } = client;
  const evaluate = async (expression) => {
    const r = await Runtime.evaluate({ expression, awaitPromise: true, returnByValue: true });
    if (r.exceptionDetails) throw new Error(JSON.stringify(r.exceptionDetails));
    return r.result.value;
  };
  try {
    await Page.enable();
    await Emulation.setDeviceMetricsOverride({ width: 390, height: 844, deviceScaleFactor: 2, mobile: true });
    await Emulation.setTouchEmulationEnabled({ enabled: true, maxTouchPoints: 5 });
    const loaded = Page.loadEventFired();
    await Page.navigate({ url });
    await loaded;
    let inkPixels = 0;
    if (mode === 'sign') {
      await evaluate(`document.getElementById('name').value = ${JSON.stringify(name)}; true`);
      await evaluate(`document.getElementById('ack').click(); true`);
      const box = await evaluate(`(() => { const r = document.getElementById('pad').getBoundingClientRect();
                                  return { x: r.left, y: r.top, w: r.width, h: r.height }; })()`);
      // One stroke with a finger: touch events become pointer events in the page.
      const points = [];
      for (let i = 0; i <= 12; i++)
        points.push({ x: box.x + box.w * (0.15 + 0.06 * i), y: box.y + box.h * (0.7 - 0.4 * Math.sin(i / 12 * Math.PI)) });
      await Input.dispatchTouchEvent({ type: 'touchStart', touchPoints: [{ x: points[0].x, y: points[0].y, id: 1 }] });
      for (const p of points.slice(1)) {
        await Input.dispatchTouchEvent({ type: 'touchMove', touchPoints: [{ x: p.x, y: p.y, id: 1 }] });
        await sleep(10);
      }
      await Input.dispatchTouchEvent({ type: 'touchEnd', touchPoints: [] });
      inkPixels = await evaluate(`(() => { const c = document.getElementById('pad');
        const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data; let n = 0;
        for (let i = 0; i < d.length; i += 4) if (d[i] < 128) n++; return n; })()`);
      await evaluate(`document.getElementById('submit').click(); true`);
      for (let i = 0; i < 100; i++) {
        const text = await evaluate(`document.getElementById('message').textContent`);
        if (text) break;
        await sleep(50);
      }
    }
    const result = {
      message: await evaluate(`(document.getElementById('message') || {}).textContent || ''`),
      hasForm: await evaluate(`!!document.getElementById('form')`),
      inkPixels,
    };
    if (screenshot) {
      const shot = await Page.captureScreenshot({ format: 'png' });
      writeFileSync(screenshot, Buffer.from(shot.data, 'base64'));
    }
    console.log(JSON.stringify(result));
  } finally {
    await client.close();
  }
}

main().then(() => 0, (error) => { console.error(String(error && error.stack || error)); return 1; })
  .then(async (code) => { await endBrowser(); rmSync(profile, { recursive: true, force: true }); process.exit(code); });
