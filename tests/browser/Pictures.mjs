// Screenshots as pixels: reading PNGs, comparing two pictures, sampling a colour.
import fs from 'node:fs';
import {PNG} from 'pngjs';

/** A decoded picture: {width, height, data (RGBA bytes, rows top-down)}. */
export function readPng(bufferOrPath) {
    const buffer = typeof bufferOrPath === 'string' ? fs.readFileSync(bufferOrPath) : bufferOrPath;
    return PNG.sync.read(buffer);
}

/** Channel difference above which a pixel counts as different. */
export const kPixelTolerance = 24;

/**
 * How much two pictures of one size differ, inside `rect` ({x, y, w, h}, top-down; the whole picture
 * by default): the mean absolute difference of the colour channels (0..255), the share of pixels with
 * a channel off by more than kPixelTolerance, and the largest channel difference.
 */
export function compare(a, b, rect = {x: 0, y: 0, w: a.width, h: a.height}) {
    if (a.width !== b.width || a.height !== b.height)
        throw new Error(`pictures of different sizes: ${a.width}x${a.height} and ${b.width}x${b.height}`);
    let sum = 0, off = 0, largest = 0, pixels = 0;
    for (let y = rect.y; y < rect.y + rect.h; ++y) {
        for (let x = rect.x; x < rect.x + rect.w; ++x) {
            const i = (y * a.width + x) * 4;
            let worst = 0;
            for (let c = 0; c < 3; ++c) {
                const d = Math.abs(a.data[i + c] - b.data[i + c]);
                sum += d;
                if (d > worst) worst = d;
            }
            if (worst > kPixelTolerance) ++off;
            if (worst > largest) largest = worst;
            ++pixels;
        }
    }
    return {mean: pixels ? sum / (pixels * 3) : 0, differing: pixels ? off / pixels : 0, largest};
}

/** The colour at (x, y) (top-down), channels 0..1. */
export function pixel(p, x, y) {
    const i = (y * p.width + x) * 4;
    return {r: p.data[i] / 255, g: p.data[i + 1] / 255, b: p.data[i + 2] / 255};
}

export function describe(d) {
    return `mean ${d.mean.toFixed(3)} of 255, ${(d.differing * 100).toFixed(3)}% of the pixels off by ` +
           `more than ${kPixelTolerance}, largest ${d.largest}`;
}
