// Contrast of the theme's colour roles, read from the style sheet itself in both sets:
// every text role on every background it is drawn on at 4.5:1, and the parts of controls,
// the focus ring, status dots and chart lines at 3:1 against what they stand on.
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { describe, expect, it } from 'vitest';

const css = readFileSync(path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../src/theme/theme.css'), 'utf8');

type Rgba = [number, number, number, number];
type Roles = Map<string, string>;

// The custom properties of the first `:root` block inside `text`.
function rootBlock(text: string): Roles {
  const body = /:root\s*{([^}]*)}/.exec(text)?.[1];
  if (body === undefined) throw new Error('no :root block');
  const roles: Roles = new Map();
  for (const m of body.replace(/\/\*[\s\S]*?\*\//g, '').matchAll(/(--[\w-]+)\s*:\s*([^;]+);/g)) roles.set(m[1]!, m[2]!.trim());
  return roles;
}

const light = rootBlock(css);
const darkAt = css.indexOf('@media (prefers-color-scheme: dark)');
const dark: Roles = new Map([...light, ...rootBlock(css.slice(darkAt))]);

function hex(text: string): Rgba {
  let h = text.slice(1);
  if (h.length === 3 || h.length === 4) h = [...h].map((c) => c + c).join('');
  const [r, g, b] = [0, 2, 4].map((i) => parseInt(h.slice(i, i + 2), 16)) as [number, number, number];
  return [r, g, b, h.length === 8 ? parseInt(h.slice(6), 16) / 255 : 1];
}

// A colour as the style sheet writes one: a hex value, `rgb(r g b / a)`, `transparent`, a
// role, or `color-mix(in srgb, A p%, B)`.
function colour(text: string, roles: Roles): Rgba {
  const t = text.trim();
  if (t === 'transparent') return [0, 0, 0, 0];
  if (t.startsWith('#')) return hex(t);
  const role = /^var\((--[\w-]+)\)$/.exec(t);
  if (role) {
    const value = roles.get(role[1]!);
    if (value === undefined) throw new Error(`no role ${role[1]}`);
    return colour(value, roles);
  }
  const rgb = /^rgb\((\d+) (\d+) (\d+)(?: \/ ([\d.]+))?\)$/.exec(t);
  if (rgb) return [Number(rgb[1]), Number(rgb[2]), Number(rgb[3]), rgb[4] === undefined ? 1 : Number(rgb[4])];
  const mix = /^color-mix\(in srgb, (.+) ([\d.]+)%, (.+)\)$/.exec(t);
  if (mix) return mixed(colour(mix[1]!, roles), Number(mix[2]) / 100, colour(mix[3]!, roles));
  throw new Error(`not a colour: ${t}`);
}

// color-mix in sRGB: premultiplied by alpha.
function mixed(a: Rgba, share: number, b: Rgba): Rgba {
  const alpha = a[3] * share + b[3] * (1 - share);
  if (alpha === 0) return [0, 0, 0, 0];
  const channel = (i: number) => (a[i]! * a[3] * share + b[i]! * b[3] * (1 - share)) / alpha;
  return [channel(0), channel(1), channel(2), alpha];
}

function over(top: Rgba, under: Rgba): Rgba {
  const a = top[3];
  return [0, 1, 2].map((i) => top[i]! * a + under[i]! * (1 - a)).concat(1) as Rgba;
}

function luminance(c: Rgba): number {
  const f = (v: number) => {
    const s = v / 255;
    return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * f(c[0]) + 0.7152 * f(c[1]) + 0.0722 * f(c[2]);
}

function ratio(a: Rgba, b: Rgba): number {
  const [x, y] = [luminance(a), luminance(b)];
  return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05);
}

// A background: layers from the bottom up (the page's surface first).
type Ground = string[];

const surfaces = ['--surface', '--surface-sunken', '--surface-raised', '--sidebar'];
// A row under the pointer or selected, on any surface.
const grounds: Ground[] = surfaces.flatMap((s) => [[s], [s, '--hover'], [s, '--selected']]);

function flat(ground: Ground, roles: Roles): Rgba {
  return ground.reduce<Rgba>((under, layer) => over(colour(`var(${layer})`, roles), under), [255, 255, 255, 1]);
}

interface Pair {
  fore: string;
  // A colour as the style sheet writes one, drawn at `opacity` over the ground.
  ground: Ground;
  opacity?: number;
}

const textRoles = ['--ink', '--ink-2', '--ink-3', '--accent-ink', '--good', '--warning', '--critical'];

// Text of a tone on its own tint, the tint on any surface.
const tones: Array<[string, string]> = [
  ['--good', '--good-tone'],
  ['--critical', '--critical-tone'],
  ['--warning', '--warning-tone'],
  ['--accent-ink', '--accent-soft'],
  ['--critical', '--critical-box'],
  ['--warning', '--warning-box'],
];

const textPairs: Pair[] = [
  ...textRoles.flatMap((fore) => grounds.map((ground) => ({ fore: `var(${fore})`, ground }))),
  ...tones.flatMap(([fore, tint]) => surfaces.map((s) => ({ fore: `var(${fore})`, ground: [s, tint] }))),
  // Buttons' text on the primary and danger buttons, also under the pointer.
  ...['--accent', '--critical'].flatMap((button) => [
    { fore: 'var(--on-accent)', ground: ['--surface', button] },
    { fore: 'var(--on-accent)', ground: ['--surface', `${button}-hover`] },
  ]),
  // Hover hints: the surface's colour on ink, a titled hint's text at 80 %.
  { fore: 'var(--surface)', ground: ['--ink'] },
  { fore: 'var(--surface)', ground: ['--ink'], opacity: 0.8 },
];

// Parts of controls and graphics at 3:1 against what they stand on: the border of a field
// on any surface; the keyboard's focus ring (the accent) and status dots (the warning dot
// by its ring) on any surface and row; chart lines and bars on a card or the page, also
// under the hover band.
const partPairs: Pair[] = [
  ...surfaces.map((s) => ({ fore: 'var(--line-control)', ground: [s] })),
  ...['--accent', '--good', '--critical', '--ink-3', '--warning'].flatMap((fore) =>
    grounds.map((ground) => ({ fore: `var(${fore})`, ground }))),
  ...['--series-1', '--series-2'].flatMap((fore) =>
    [['--surface-raised'], ['--surface'], ['--surface-raised', '--hover']].map((ground) => ({ fore: `var(${fore})`, ground }))),
];

function failures(pairs: Pair[], roles: Roles, least: number): string[] {
  return pairs.flatMap(({ fore, ground, opacity = 1 }) => {
    const under = flat(ground, roles);
    const top = colour(fore, roles);
    const r = ratio(over([top[0], top[1], top[2], top[3] * opacity], under), under);
    return r >= least ? [] : [`${fore}${opacity < 1 ? ` at ${opacity}` : ''} on ${ground.join(' + ')}: ${r.toFixed(2)}`];
  });
}

describe('theme contrast', () => {
  for (const [name, roles] of [['light', light], ['dark', dark]] as const) {
    it(`${name}: text of every role at 4.5:1 on every background it meets`, () => {
      expect(failures(textPairs, roles, 4.5)).toEqual([]);
    });
    it(`${name}: control borders, the focus ring, status dots and chart lines at 3:1`, () => {
      expect(failures(partPairs, roles, 3)).toEqual([]);
    });
  }

  // A placeholder is a hint, not text (4.5:1 is not asked of it): it stands clearly paler
  // than the palest text, so that an empty field never looks filled in, yet stays readable.
  for (const [name, roles] of [['light', light], ['dark', dark]] as const) {
    it(`${name}: a field's placeholder is paler than any text, and readable`, () => {
      const field = flat(['--surface', '--surface-raised'], roles);
      const of = (role: string) => ratio(over(colour(`var(${role})`, roles), field), field);
      expect(of('--ink-hint')).toBeLessThan(of('--ink-3') * 0.7);
      expect(of('--ink-hint')).toBeGreaterThan(2);
    });
  }

  it('reads what the style sheet says, so a failing colour is caught', () => {
    const roles: Roles = new Map([...light, ['--ink-3', '#898781']]);
    expect(failures([{ fore: 'var(--ink-3)', ground: ['--sidebar'] }], roles, 4.5)).toEqual(['var(--ink-3) on --sidebar: 3.29']);
    expect(colour('color-mix(in srgb, #ff0000 50%, transparent)', roles)).toEqual([255, 0, 0, 0.5]);
  });
});
