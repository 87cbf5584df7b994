// pictures.mjs - pictures for the browser tests: BMP files read as { width, height, rgb }
// (3 bytes per pixel, rows top down) and a compare that names the first differing pixel.
//
// SPDX-License-Identifier: Zlib
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

// A 24-bit BMP file (bottom-up or top-down) as { width, height, rgb }.
export function readBmp(file) {
  const b = readFileSync(file);
  assert.equal(b.toString('latin1', 0, 2), 'BM', `${file}: a BMP file`);
  assert.equal(b.readUInt16LE(28), 24, `${file}: 24 bits per pixel`);
  const width = b.readInt32LE(18), rows = b.readInt32LE(22), height = Math.abs(rows);
  const stride = (3 * width + 3) & ~3, offset = b.readUInt32LE(10);
  const rgb = Buffer.alloc(3 * width * height);
  for (let y = 0; y < height; y++) {
    const row = offset + (rows > 0 ? height - 1 - y : y) * stride;
    for (let x = 0; x < width; x++) {
      for (let c = 0; c < 3; c++) rgb[3 * (y * width + x) + c] = b[row + 3 * x + 2 - c];
    }
  }
  return { width, height, rgb };
}

// Fails naming the first pixel, row by row, in which `actual` (the page's) differs from
// `expected`; `source` names where the expected pixels come from.
export function assertSamePixels(actual, expected, what, source = 'expected') {
  assert.deepEqual([actual.width, actual.height], [expected.width, expected.height], `${what}: size`);
  const hex = (p, i) => '#' + p.rgb.subarray(3 * i, 3 * i + 3).toString('hex');
  for (let i = 0; i < expected.width * expected.height; i++) {
    if (actual.rgb.compare(expected.rgb, 3 * i, 3 * i + 3, 3 * i, 3 * i + 3) !== 0) {
      assert.fail(`${what}: first different pixel (${i % expected.width}, ${Math.floor(i / expected.width)}): ` +
                  `page ${hex(actual, i)}, ${source} ${hex(expected, i)}`);
    }
  }
}
