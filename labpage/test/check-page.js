// Opens the lab page in headless Chromium and checks what it shows.
//   node check-page.js <page url> <expected tiles as JSON> <screenshot.png>
// Each expected tile: {station, ch, stateText, vol, link}. Exit 0 when all agree.
'use strict';
const path = require('path');
const fs = require('fs');
const os = require('os');
const { chromium } = require(path.join(__dirname, '..', 'node_modules', 'playwright-core'));

const COLOURS = {
  stop: 'rgb(0, 0, 255)', charge: 'rgb(255, 0, 0)', discharge: 'rgb(0, 170, 0)',
  wait: 'rgb(255, 170, 255)', state: 'rgb(255, 255, 255)',
};

async function main() {
  const [url, expectedJson, screenshot] = process.argv.slice(2);
  const expected = JSON.parse(expectedJson);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'voltaryx-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    viewport: { width: 1300, height: 800 },
  });
  const problems = [];
  try {
    const page = await context.newPage();
    page.on('pageerror', e => problems.push(`page error: ${e.message}`));
    await page.goto(url);
    for (const t of expected) {
      const sel = `[data-station="${t.station}"] [data-ch="${t.ch}"]`;
      await page.waitForSelector(sel, { timeout: 30000 });
      const vol = t.vol < 10 ? t.vol.toFixed(3) : t.vol.toFixed(2);
      await page.waitForFunction(([s, v]) => {
        const el = document.querySelector(s + ' .vol');
        return el && el.textContent === v + ' V';
      }, [sel, vol], { timeout: 30000 }).catch(() => {});
      const got = await page.$eval(sel, el => ({
        vol: el.querySelector('.vol').textContent,
        state: el.querySelector('.state').textContent,
        colour: getComputedStyle(el.querySelector('.state')).backgroundColor,
        chan: getComputedStyle(el.querySelector('.chan')).backgroundColor,
        silent: el.classList.contains('silent'),
      }));
      const want = {
        vol: vol + ' V', state: t.stateText, colour: COLOURS[t.stateText] || COLOURS.state,
        chan: t.link ? 'rgb(85, 170, 0)' : 'rgb(255, 255, 0)', silent: !t.link,
      };
      for (const k of Object.keys(want))
        if (got[k] !== want[k]) problems.push(`${t.station} ch ${t.ch} ${k}: ${got[k]} instead of ${want[k]}`);
    }
    const offline = await page.$$eval('.station.offline', els => els.map(e => e.dataset.station));
    const stations = [...new Set(expected.map(t => t.station))];
    const closed = process.env.OFFLINE_STATION || stations[stations.length - 1];
    if (!offline.includes(closed)) problems.push(`${closed} not marked offline (offline: ${offline})`);
    if (offline.length !== 1) problems.push(`offline stations: ${offline}`);
    await page.waitForFunction(() => document.querySelectorAll('#runs tbody tr').length > 0, null, { timeout: 30000 })
      .catch(() => problems.push('no finished run listed'));
    await page.screenshot({ path: screenshot, fullPage: true });
  } finally {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
  if (problems.length) {
    console.log(problems.join('\n'));
    process.exit(1);
  }
  console.log('lab page: all tiles agree');
}

main().catch(e => {
  console.log(e.stack || String(e));
  process.exit(1);
});
