// The web build played in headless Chromium (WebGL 2 on SwiftShader), driven through puppeteer-core:
// keys, mouse and touch, each checked on screenshots; the frame time measured; and, given the native
// game, the browser's pictures of scripted runs (the Hub, the shooting range) compared with the
// native ones.
//
//   node BrowserTest.mjs --site DIR [--out DIR] [--native-game PATH] [--chromium PATH]
//
// DIR holds the built page (index.html, vorn.js, vorn.wasm, vorn.data). Exits 0 when every check
// passes, 1 when one fails, 2 when the test could not run.
import {execFile} from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {fileURLToPath} from 'node:url';
import {promisify} from 'node:util';
import puppeteer from 'puppeteer-core';

import {compare, describe, pixel, readPng} from './Pictures.mjs';
import {serve} from './StaticServer.mjs';

const kWidth = 1280, kHeight = 720;
/**
 * Scripted runs drawn both natively and in the browser, at a fixed frame time: the spawn, and the
 * Hub's tour up to the shooting range, looking down at its table. `input` is under content/.
 */
const kRuns = [
    {name: 'hub', frames: 30, input: ''},
    {name: 'range', frames: 560, input: 'tours/Hub.txt'},
];
/** The scripted runs' picture size: small, so that software WebGL gets through them quickly. */
const kRunWidth = 640, kRunHeight = 360;
/** How far the browser's software WebGL may stray from the native software GL picture. */
const kNativeMean = 3.0, kNativeDiffering = 0.03;
/** A seed whose first draw shows no interstitial over the picture. */
const kAdSeed = '2';

function parseArgs(argv) {
    const o = {site: '', out: '', nativeGame: '', chromium: '/usr/bin/chromium'};
    for (let i = 0; i < argv.length; ++i) {
        const next = () => {
            if (i + 1 >= argv.length) throw new Error(`${argv[i]} needs a value`);
            return argv[++i];
        };
        if (argv[i] === '--site') o.site = next();
        else if (argv[i] === '--out') o.out = next();
        else if (argv[i] === '--native-game') o.nativeGame = next();
        else if (argv[i] === '--chromium') o.chromium = next();
        else throw new Error(`unknown argument ${argv[i]}`);
    }
    if (!o.site) throw new Error('--site DIR is needed');
    return o;
}

const failures = [];
function check(name, ok, detail) {
    console.log(`${ok ? 'ok  ' : 'FAIL'} ${name}${detail ? ': ' + detail : ''}`);
    if (!ok) failures.push(name);
}

/** Resolves once the page's game has started and drawn `frames` more frames. */
async function waitForGame(page, frames) {
    await page.waitForFunction(() => window.Module && window.Module.calledRun === true, {timeout: 60000});
    await waitFrames(page, frames);
}

function waitFrames(page, frames) {
    return page.evaluate(n => new Promise(done => {
        const step = () => (--n <= 0 ? done() : requestAnimationFrame(step));
        requestAnimationFrame(step);
    }), frames);
}

async function shot(page, out, name) {
    const buffer = await page.screenshot({type: 'png'});
    if (out) fs.writeFileSync(path.join(out, `${name}.png`), buffer);
    return readPng(buffer);
}

/** Frame times over `seconds`, from the display refreshes the game's loop runs on. */
function measureFrames(page, seconds) {
    return page.evaluate(s => new Promise(done => {
        const times = [];
        let last = performance.now();
        const end = last + s * 1000;
        const step = now => {
            times.push(now - last);
            last = now;
            if (now < end) requestAnimationFrame(step);
            else done(times);
        };
        requestAnimationFrame(step);
    }), seconds);
}

/** The native game's screenshot of `run` (under Xvfb), as a PNG file in `dir`. */
async function nativeShot(game, run, dir) {
    const file = path.join(dir, `native-${run.name}.png`);
    const content = fileURLToPath(new URL('../../content', import.meta.url));
    const args = ['--window', '--level', 'Hub', '--no-touch', '--frames', String(run.frames), '--dt', '0.0166667',
                  '--width', String(kRunWidth), '--height', String(kRunHeight), '--no-vsync', '--screenshot', file];
    if (run.input) args.push('--input', path.join(content, run.input));
    await promisify(execFile)('xvfb-run', ['-a', '-s', `-screen 0 ${kRunWidth}x${kRunHeight}x24`, game, ...args],
                              {env: {...process.env, VORN_AD_RANDOM_SEED: kAdSeed, ALSOFT_DRIVERS: 'null'}});
    return file;
}

function brightness(c) {
    return (c.r + c.g + c.b) / 3;
}

/**
 * Opens the page. `extraArgs` go to the game's command line after the page's own, `env` into its
 * environment: the test's hook wraps the page's Module object as the page creates it.
 */
async function open(browser, site,
                    {touch = false, extraArgs = [], env = {VORN_AD_RANDOM_SEED: kAdSeed}, width = kWidth, height = kHeight} = {}) {
    const page = await browser.newPage();
    await page.setViewport({width, height, hasTouch: touch, isMobile: false});
    const errors = [];
    page.on('pageerror', e => errors.push(String(e)));
    // The game logs through stderr, which the page shows as console warnings.
    page.on('console', m => {
        const text = m.text();
        if (text.startsWith('[error]')) errors.push(text);
        else if (m.type() === 'error' && !text.startsWith('Failed to load resource')) errors.push(text);
    });
    page.on('response', r => {
        if (r.status() >= 400 && !r.url().endsWith('/favicon.ico')) errors.push(`${r.status()} for ${r.url()}`);
    });
    await page.evaluateOnNewDocument((extra, environment) => {
        let module;
        Object.defineProperty(window, 'Module', {
            configurable: true,
            get: () => module,
            set: v => {
                if (v && !v.testHooked) {
                    v.testHooked = true;
                    if (extra.length) v.arguments = (v.arguments || []).concat(extra);
                    v.preRun = [].concat(v.preRun || [], () => Object.assign(ENV, environment));
                    const ended = v.onGameEnded;
                    v.onGameEnded = code => {
                        window.testGameEnded = {code};
                        if (ended) ended(code);
                    };
                }
                module = v;
            },
        });
    }, extraArgs, env);
    await page.goto(`${site}/index.html`, {waitUntil: 'load'});
    return {page, errors};
}

async function main() {
    const o = parseArgs(process.argv.slice(2));
    if (o.out) fs.mkdirSync(o.out, {recursive: true});
    const server = await serve(o.site);
    const browser = await puppeteer.launch({
        executablePath: o.chromium,
        headless: true,
        // Root in a container has no sandbox to give; WebGL 2 runs on SwiftShader, as on a machine
        // without a graphics card.
        args: ['--headless=new', '--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--no-sandbox',
               `--window-size=${kWidth},${kHeight}`, '--autoplay-policy=no-user-gesture-required'],
        defaultViewport: {width: kWidth, height: kHeight},
    });
    const shots = o.out || fs.mkdtempSync(path.join(os.tmpdir(), 'vorn-browser-'));
    let native = null; // the native pictures, made while the browser plays (after the frame time)
    try {
        // Keyboard and mouse.
        {
            const {page, errors} = await open(browser, server.url);
            await waitForGame(page, 60);
            const renderer = await page.evaluate(() => {
                const gl = document.createElement('canvas').getContext('webgl2');
                return gl ? gl.getParameter(gl.VERSION) : 'no WebGL 2';
            });
            console.log(`browser: ${await browser.version()}, ${renderer}`);
            const times = await measureFrames(page, 4);
            times.sort((a, b) => a - b);
            const mean = times.reduce((s, t) => s + t, 0) / times.length;
            const p95 = times[Math.floor(times.length * 0.95)];
            console.log(`frame time at ${kWidth}x${kHeight}: mean ${mean.toFixed(2)} ms (${(1000 / mean).toFixed(1)} fps), ` +
                        `95th percentile ${p95.toFixed(2)} ms, over ${times.length} frames`);
            if (o.nativeGame) native = Promise.all(kRuns.map(run => nativeShot(o.nativeGame, run, shots)));

            const still = await shot(page, o.out, 'keys-0-still');
            await waitFrames(page, 20);
            const stillAgain = await shot(page, o.out, 'keys-1-still-again');
            const noise = compare(still, stillAgain);
            console.log(`idle difference: ${describe(noise)}`);
            const moved = (d) => d.differing > Math.max(0.04, noise.differing * 4);

            await page.keyboard.down('KeyW');
            await waitFrames(page, 60);
            await page.keyboard.up('KeyW');
            await waitFrames(page, 5);
            const walked = await shot(page, o.out, 'keys-2-walked');
            const dWalk = compare(stillAgain, walked);
            check('W walks the character (the view follows it)', moved(dWalk), describe(dWalk));

            // A click takes the pointer (pointer lock where the browser grants it), then a drag turns.
            await page.mouse.move(kWidth / 2, kHeight / 2);
            await page.mouse.click(kWidth / 2, kHeight / 2);
            await waitFrames(page, 10);
            const before = await shot(page, o.out, 'keys-3-before-turn');
            for (let i = 1; i <= 20; ++i) {
                await page.mouse.move(kWidth / 2 + i * 15, kHeight / 2);
                await waitFrames(page, 1);
            }
            await waitFrames(page, 20);
            const turned = await shot(page, o.out, 'keys-4-turned');
            const dTurn = compare(before, turned);
            check('moving the mouse turns the camera', moved(dTurn), describe(dTurn));
            check('no errors in the page (keyboard and mouse)', errors.length === 0, errors.join(' | '));
            await page.close();
        }
        // The menu button, clicked.
        {
            const {page, errors} = await open(browser, server.url);
            await waitForGame(page, 30);
            // Left Alt frees the pointer for the HUD; the menu button sits top left at 1280 x 720.
            await page.keyboard.down('AltLeft');
            await waitFrames(page, 3);
            await page.mouse.move(74, 37);
            await waitFrames(page, 3);
            await page.mouse.click(74, 37);
            await waitFrames(page, 3);
            await page.keyboard.up('AltLeft');
            await waitFrames(page, 15);
            const menu = await shot(page, o.out, 'menu');
            const button = pixel(menu, 444, 356); // the amber restart button, left of its label
            const card = pixel(menu, 400, 250);   // the menu's dark card around it
            check('a click on the menu button opens the menu',
                  button.r > 0.8 && button.g > 0.55 && button.b < 0.35 && brightness(card) < 0.25,
                  `button ${JSON.stringify(button)}, card ${JSON.stringify(card)}`);
            check('no errors in the page (menu)', errors.length === 0, errors.join(' | '));
            await page.close();
        }
        // Touch: a touch screen gets the touch scheme; a finger on the stick moves its knob.
        {
            const {page, errors} = await open(browser, server.url, {touch: true});
            await waitForGame(page, 30);
            const idle = await shot(page, o.out, 'touch-0-controls');
            const base = pixel(idle, 110, 640); // the stick's light base, bottom left
            const knob = pixel(idle, 190, 560); // its dark knob at rest in the base's middle
            check('the touch stick shows on a touch screen', brightness(base) > 0.55 && brightness(knob) < 0.3,
                  `base ${JSON.stringify(base)}, knob ${JSON.stringify(knob)}`);
            await page.touchscreen.touchStart(190, 560);
            for (let i = 1; i <= 10; ++i) {
                await page.touchscreen.touchMove(190 + i * 6, 560 - i * 6);
                await waitFrames(page, 1);
            }
            await waitFrames(page, 30);
            const held = await shot(page, o.out, 'touch-1-stick-held');
            await page.touchscreen.touchEnd();
            const dKnob = compare(idle, held, {x: 80, y: 450, w: 220, h: 220});
            check('dragging the stick moves its knob', dKnob.differing > 0.1, describe(dKnob));
            const dView = compare(idle, held, {x: 400, y: 100, w: 400, h: 300});
            check('the stick walks the character (the view follows it)', dView.differing > 0.04, describe(dView));
            check('no errors in the page (touch)', errors.length === 0, errors.join(' | '));
            await page.close();
        }
        // The same scripted runs as the native pictures, the game's own screenshot read back from the
        // page's file system.
        if (native) {
            const files = await native;
            for (const [i, run] of kRuns.entries()) {
                const extraArgs = ['--frames', String(run.frames), '--dt', '0.0166667', '--screenshot', '/tmp/shot.png'];
                if (run.input) extraArgs.push('--input', `/content/${run.input}`);
                const {page, errors} = await open(browser, server.url, {extraArgs, width: kRunWidth, height: kRunHeight});
                await page.waitForFunction(() => window.testGameEnded, {timeout: 90000, polling: 250});
                const {code} = await page.evaluate(() => window.testGameEnded);
                check(`${run.name}: the scripted run in the browser ends cleanly`, code === 0, `exit code ${code}`);
                const base64 = await page.evaluate(() => {
                    const bytes = FS.readFile('/tmp/shot.png');
                    let text = '';
                    for (let i = 0; i < bytes.length; i += 0x8000)
                        text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
                    return btoa(text);
                });
                const browserShot = Buffer.from(base64, 'base64');
                fs.writeFileSync(path.join(shots, `browser-${run.name}.png`), browserShot);
                const web = readPng(browserShot), nat = readPng(files[i]);
                const sameSize = web.width === nat.width && web.height === nat.height;
                check(`${run.name}: the browser draws at the native size`, sameSize,
                      `${web.width}x${web.height} against ${nat.width}x${nat.height}`);
                if (sameSize) {
                    const d = compare(nat, web);
                    check(`${run.name}: the browser's picture looks like the native one`,
                          d.mean < kNativeMean && d.differing < kNativeDiffering, describe(d));
                }
                check(`${run.name}: no errors in the page (scripted run)`, errors.length === 0, errors.join(' | '));
                await page.close();
            }
        }
    } finally {
        await browser.close();
        server.close();
        if (native) await native.catch(() => {}); // no Xvfb left behind when the test stopped early
        if (!o.out) fs.rmSync(shots, {recursive: true, force: true});
    }
    if (failures.length) {
        console.log(`${failures.length} check(s) failed: ${failures.join('; ')}`);
        process.exit(1);
    }
    console.log('all browser checks passed');
}

main().catch(e => {
    console.error(`the browser test could not run: ${e.stack || e}`);
    process.exit(2);
});
