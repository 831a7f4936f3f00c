// What the accessibility tests share: axe-core's scan of the page as it stands, in both
// themes with privacy off and on, and the keyboard's walk over a page with the focus ring
// of every element it reaches.
import AxeBuilder from '@axe-core/playwright';
import type { Locator, Page } from 'playwright-core';
import { expect } from 'vitest';
import { settled, transitionsDone, type WorldPage } from './screens';

// WCAG 2.0 and 2.1, levels A and AA.
export const wcagTags = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'];

export async function setPrivate(page: Page, on: boolean): Promise<void> {
  await page.evaluate((on) => {
    if (on) document.documentElement.setAttribute('data-private', '');
    else document.documentElement.removeAttribute('data-private');
  }, on);
  // Screens that follow private mode draw again, and the mask of assistive technology
  // follows; both are done within two frames.
  await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
}

// Whether each of axe's targets lies inside an element marked private.
function insidePrivate(targets: string[]): boolean[] {
  return targets.map((t) => document.querySelector(t)?.closest('.num, .sensitive') != null);
}

// One scan of the page as it stands: each violation of the rules, and each text whose
// contrast axe could not tell, outside private elements (a blurred figure cannot be read
// and is not meant to be), as a line. `coloursOnly`: the rules that read colours.
async function scanOnce(page: Page, label: string, coloursOnly: boolean): Promise<string[]> {
  const builder = new AxeBuilder({ page });
  const results = await (coloursOnly ? builder.withRules(colourRules) : builder.withTags(wcagTags)).analyze();
  const out: string[] = [];
  for (const rule of results.violations) {
    for (const node of rule.nodes) {
      const why = [...node.any, ...node.all, ...node.none].map((c) => c.message).join('; ');
      out.push(`${label}: ${rule.id} ${node.target.join(' ')} — ${why} «${node.html.slice(0, 160)}»`);
    }
  }
  const unsure = results.incomplete.find((r) => r.id === 'color-contrast');
  if (unsure) {
    const targets = unsure.nodes.map((n) => String(n.target.at(-1)));
    const hidden = await page.evaluate(insidePrivate, targets);
    unsure.nodes.forEach((node, i) => {
      if (hidden[i]) return;
      const why = [...node.any, ...node.all, ...node.none].map((c) => c.message).join('; ');
      out.push(`${label}: contrast unknown ${node.target.join(' ')} — ${why} «${node.html.slice(0, 160)}»`);
    });
  }
  return out;
}

// The rules of those tags whose outcome depends on colours; the dark theme changes colours
// only (the style sheet's roles), so in it these are the rules that can tell anything new.
const colourRules = ['color-contrast', 'link-in-text-block'];

// The page as it stands, in the light and the dark theme, with privacy off and on; the
// page is left light with privacy off.
export async function scan(page: Page, where: string): Promise<string[]> {
  const out: string[] = [];
  try {
    for (const scheme of ['light', 'dark'] as const) {
      await page.emulateMedia({ colorScheme: scheme });
      for (const hidden of [false, true]) {
        await setPrivate(page, hidden);
        await transitionsDone(page);
        out.push(...await scanOnce(page, `${where}, ${scheme === 'light' ? 'светлая' : 'тёмная'}${hidden ? ', цифры скрыты' : ''}`, scheme === 'dark'));
      }
    }
  } finally {
    await setPrivate(page, false);
    await page.emulateMedia({ colorScheme: 'light' });
  }
  return out;
}

// ---- The keyboard ----

// What the keyboard found at one element: a key that names it, the group it belongs to
// (a list, menu, tab or radio group that the arrows walk), and what is wrong with its focus
// ring, if anything.
export interface Stop {
  key: string;
  label: string;
  group: string | null;
  ring: string | null;
}

interface Kit {
  describe(el: Element, ringed?: boolean): Stop;
  reachable(): Stop[];
  byKey(key: string): HTMLElement | null;
}

// Runs in the page: puts there what the keyboard's checks read, as `window.__keyboardKit`.
// An element's key is its path from the body, so that one drawn anew in the same place (a
// tab chosen and chosen back) is the same stop.
function installKit(): void {
  const w = window as unknown as { __keyboardKit?: Kit };
  if (w.__keyboardKit) return;
  const groupSelector = '[data-roving], [role="tablist"], [role="radiogroup"], [role="menu"]';
  const itemSelector = '[data-list-item], [data-row-id], [role="tab"], [role="radio"], [role="menuitem"]';
  const keyOf = (e: Element): string => {
    const parts: number[] = [];
    for (let x: Element | null = e; x && x !== document.body; x = x.parentElement) {
      parts.unshift(x.parentElement ? [...x.parentElement.children].indexOf(x) : 0);
    }
    return parts.join('/');
  };
  const byKey = (key: string): HTMLElement | null => {
    let at: Element | undefined = document.body;
    for (const i of key.split('/')) at = at?.children[Number(i)];
    return at instanceof HTMLElement ? at : null;
  };
  // In a grid every control is an item; elsewhere only the marked ones.
  const groupOf = (el: Element): Element | null => {
    // Native radios of one name are one group, held by the nearest element around them all.
    if (el instanceof HTMLInputElement && el.type === 'radio' && el.name !== '') {
      const all = [...document.querySelectorAll(`input[type="radio"][name="${CSS.escape(el.name)}"]`)];
      let around = el.parentElement;
      while (around && !all.every((r) => around!.contains(r))) around = around.parentElement;
      return around;
    }
    const around = el.closest(groupSelector);
    return around && (around.getAttribute('data-roving') === 'grid' || el.matches(itemSelector)) ? around : null;
  };
  // Colours as the browser computes them: rgb(), rgba() or color(srgb …).
  const parse = (text: string): number[] | null => {
    let m = /^rgba?\(([\d.]+),\s*([\d.]+),\s*([\d.]+)(?:,\s*([\d.]+))?\)$/.exec(text);
    if (m) return [Number(m[1]), Number(m[2]), Number(m[3]), m[4] === undefined ? 1 : Number(m[4])];
    m = /^color\(srgb ([\d.e-]+) ([\d.e-]+) ([\d.e-]+)(?: \/ ([\d.]+))?\)$/.exec(text);
    if (m) return [Number(m[1]) * 255, Number(m[2]) * 255, Number(m[3]) * 255, m[4] === undefined ? 1 : Number(m[4])];
    return null;
  };
  const over = (top: number[], under: number[]) => [0, 1, 2].map((i) => top[i]! * top[3]! + under[i]! * (1 - top[3]!)).concat(1);
  // The colour an element's box shows, from the page's background up through its own.
  const backdrop = (e: Element | null): number[] => {
    const chain: Element[] = [];
    for (let x = e; x; x = x.parentElement) chain.unshift(x);
    return chain.reduce<number[]>((under, x) => {
      const c = parse(getComputedStyle(x).backgroundColor);
      return c ? over(c, under) : under;
    }, [255, 255, 255, 1]);
  };
  const lum = (c: number[]) => {
    const f = (v: number) => {
      const s = v / 255;
      return s <= 0.04045 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
    };
    return 0.2126 * f(c[0]!) + 0.7152 * f(c[1]!) + 0.0722 * f(c[2]!);
  };
  const ratio = (a: number[], b: number[]) => {
    const [x, y] = [lum(a), lum(b)];
    return (Math.max(x, y) + 0.05) / (Math.min(x, y) + 0.05);
  };
  // A ring is an outline, or a shadow without blur, at least 2 px wide, at 3:1 against what
  // it stands on: the parent's background outside the element, its own inside.
  const ringProblem = (el: Element): string | null => {
    const cs = getComputedStyle(el);
    const rings: Array<{ colour: number[]; inside: boolean }> = [];
    if (cs.outlineStyle !== 'none' && parseFloat(cs.outlineWidth) >= 2) {
      const c = parse(cs.outlineColor);
      if (c) rings.push({ colour: c, inside: parseFloat(cs.outlineOffset) < 0 });
    }
    if (cs.boxShadow !== 'none') {
      for (const shadow of cs.boxShadow.split(/,(?![^(]*\))/)) {
        const colour = /(rgba?\([^)]*\)|color\([^)]*\))/.exec(shadow)?.[1];
        const lengths = shadow.replace(colour ?? '', '').trim().split(/\s+/).filter((p) => p.endsWith('px')).map(parseFloat);
        const [, , blur = 0, spread = 0] = lengths;
        const c = colour ? parse(colour) : null;
        if (c && blur === 0 && spread >= 2) rings.push({ colour: c, inside: /inset/.test(shadow) });
      }
    }
    const outside = backdrop(el.parentElement);
    const own = backdrop(el);
    const best = Math.max(0, ...rings.map((r) => {
      const ground = r.inside ? own : outside;
      return ratio(over(r.colour, ground), ground);
    }));
    if (best >= 3) return null;
    return rings.length === 0 ? 'нет кольца фокуса в 2 px' : `кольцо фокуса ${best.toFixed(2)}:1`;
  };
  const labelOf = (el: Element) => {
    const said = (el.getAttribute('aria-label') ?? el.textContent ?? '').trim().replace(/\s+/g, ' ').slice(0, 60);
    const cls = typeof el.className === 'string' && el.className ? `.${el.className.trim().split(/\s+/).join('.')}` : '';
    return `${el.tagName.toLowerCase()}${cls} «${said}»`;
  };
  const describe = (el: Element, ringed = true): Stop => {
    const group = groupOf(el);
    return { key: keyOf(el), label: labelOf(el), group: group ? keyOf(group) : null, ring: ringed ? ringProblem(el) : null };
  };
  w.__keyboardKit = {
    describe,
    // Every element the keyboard must reach, in document order, each with its group; what
    // stands outside a modal dialog while one is open is left out, as the browser makes it inert.
    reachable() {
      const scope: ParentNode = document.querySelector('dialog[open]') ?? document;
      const candidates = scope.querySelectorAll<HTMLElement>(
        'a[href], button, input, select, textarea, summary, [tabindex], [role="button"], [role="tab"], [role="radio"], [role="menuitem"]');
      const out: Stop[] = [];
      for (const el of candidates) {
        if ((el as HTMLButtonElement).disabled || el.closest('[inert]') || el.getAttribute('type') === 'hidden') continue;
        if (!el.checkVisibility({ visibilityProperty: true }) || el.getClientRects().length === 0) continue;
        // Out of the tab order and not an item of a group: a box that takes the focus only
        // when it is handed over (a dialog, a side panel).
        if (el.tabIndex < 0 && !groupOf(el)) continue;
        out.push(describe(el, false));
      }
      return out;
    },
    byKey,
  };
}

// Runs in the page: the focused element, described, or null on the page itself.
export function describeFocus(): Stop | null {
  const el = document.activeElement;
  if (!el || el === document.body || el === document.documentElement) return null;
  return (window as unknown as { __keyboardKit: Kit }).__keyboardKit.describe(el);
}

// Puts the keyboard's starting point at the page's start (or the open dialog's), with
// nothing focused.
async function fromTheStart(page: Page): Promise<void> {
  await page.evaluate(() => {
    const mark = document.createElement('span');
    mark.tabIndex = -1;
    (document.querySelector('dialog[open] .dialog') ?? document.body).prepend(mark);
    mark.focus();
    mark.remove();
  });
}

// Tab (or Shift+Tab) from the start until the focus comes back round: the stops in the
// order reached.
export async function tabWalk(page: Page, backwards = false, most = 400): Promise<Stop[]> {
  await fromTheStart(page);
  const stops: Stop[] = [];
  for (let i = 0; i < most; i++) {
    await page.keyboard.press(backwards ? 'Shift+Tab' : 'Tab');
    const stop = await page.evaluate(describeFocus);
    if (stop === null) {
      if (stops.length > 0) break;
      continue;
    }
    if (stops.length > 0 && stop.key === stops[0]!.key) break;
    if (stops.some((s) => s.key === stop.key)) throw new Error(`фокус заперт: «${stop.label}» снова после ${stops.length} шагов`);
    stops.push(stop);
  }
  return stops;
}

const forwardKey: Record<string, string> = { vertical: 'ArrowDown', horizontal: 'ArrowRight', grid: 'ArrowRight' };

// From a group's stop, the arrows: Home, then the forward arrow to the end; the items in
// the order reached. A tab or radio group chooses as it moves, so it is put back where it
// was.
async function arrowWalk(page: Page, stop: Stop, size: number): Promise<Stop[]> {
  const shape = await page.evaluate((key) => {
    const group = (window as unknown as { __keyboardKit: Kit }).__keyboardKit.byKey(key);
    return group?.getAttribute('data-roving') ?? group?.getAttribute('role') ?? null;
  }, stop.group!);
  const forward = shape === 'menu' ? 'ArrowDown' : forwardKey[shape ?? ''] ?? 'ArrowRight';
  const nativeRadio = await page.evaluate((key) => {
    const at = (window as unknown as { __keyboardKit: Kit }).__keyboardKit.byKey(key);
    return at instanceof HTMLInputElement && at.type === 'radio';
  }, stop.key);
  const choosing = shape === 'tablist' || shape === 'radiogroup' || nativeRadio;
  const items: Stop[] = [];
  let start = -1;
  if (!choosing) await page.keyboard.press('Home');
  for (let i = 0; i < size + 1; i++) {
    const at = await page.evaluate(describeFocus);
    if (at === null || items.some((s) => s.key === at.key)) break;
    if (at.key === stop.key) start = items.length;
    items.push(at);
    await page.keyboard.press(forward);
  }
  // A choosing group wraps: it came round to where it started, and that is where it stays.
  if (!choosing && start >= 0) {
    await page.keyboard.press('Home');
    for (let i = 0; i < start; i++) await page.keyboard.press(forward);
  }
  return items;
}

export interface KeyboardReport {
  stops: Stop[];
  problems: string[];
}

// The whole page by keyboard: every control outside a group reached by Tab in the page's
// order, one Tab stop per group and every item of a group by the arrows, Shift+Tab going
// the same way back, and every element reached showing a focus ring of 2 px at 3:1.
// `after` runs once the arrows have walked a group, to bring the page back (a tab chosen).
export async function walkByKeyboard(page: Page, where: string, after?: () => Promise<void>): Promise<KeyboardReport> {
  const problems: string[] = [];
  await page.evaluate(installKit);
  const expected = await page.evaluate(() => (window as unknown as { __keyboardKit: Kit }).__keyboardKit.reachable());
  const stops = await tabWalk(page, false, expected.length + 20);
  const order = stops.map((s) => s.key);
  const groups = new Map<string, typeof expected>();
  for (const e of expected) {
    if (e.group === null) {
      if (!order.includes(e.key)) problems.push(`${where}: Tab не доходит до ${e.label}`);
    } else {
      groups.set(e.group, [...(groups.get(e.group) ?? []), e]);
    }
  }
  // The order of the page: each stop after the one before it.
  const positions = await page.evaluate((keys) => {
    const kit = (window as unknown as { __keyboardKit: Kit }).__keyboardKit;
    const all = [...document.querySelectorAll('*')];
    return keys.map((k) => all.indexOf(kit.byKey(k)!));
  }, order);
  for (let i = 1; i < positions.length; i++) {
    if (positions[i]! < positions[i - 1]!) problems.push(`${where}: после ${stops[i - 1]!.label} Tab уходит назад, к ${stops[i]!.label}`);
  }
  for (const s of stops) if (s.ring) problems.push(`${where}: ${s.label}: ${s.ring}`);

  const back = await tabWalk(page, true, expected.length + 20);
  const backOrder = back.map((s) => s.key).reverse();
  if (backOrder.join('|') !== order.join('|')) {
    problems.push(`${where}: Shift+Tab идёт не тем путём: ${back.length} остановок против ${stops.length}`);
  }

  for (const [group, items] of groups) {
    const inTab = stops.filter((s) => s.group === group);
    if (inTab.length !== 1) {
      problems.push(`${where}: у группы «${items[0]!.label}…» ${inTab.length} остановок Tab вместо одной`);
      if (inTab.length === 0) continue;
    }
    const stop = inTab[0]!;
    await page.evaluate((key) => (window as unknown as { __keyboardKit: Kit }).__keyboardKit.byKey(key)?.focus(), stop.key);
    const walked = await arrowWalk(page, stop, items.length);
    const seen = new Set(walked.map((w) => w.key));
    for (const item of items) if (!seen.has(item.key)) problems.push(`${where}: стрелки не доходят до ${item.label}`);
    for (const w of walked) if (w.ring) problems.push(`${where}: ${w.label}: ${w.ring}`);
    await after?.();
  }
  return { stops, problems };
}

// Waits until the focus is on the element `name` describes (its accessible name).
export async function focusIsOn(page: Page, name: string): Promise<void> {
  await expect.poll(() => page.evaluate(() => {
    const el = document.activeElement as HTMLElement | null;
    return (el?.getAttribute('aria-label') ?? el?.textContent ?? '').trim();
  })).toBe(name);
}

// ---- Dialogs ----

// Every component file of the interface that draws Dialog (ui/src/…), how many dialogs it
// draws, and which scan opens them: a new one that no scan opens fails the check of the
// source against this table.
export const dialogUsers: Record<string, number> = {
  'account/SnapshotDialog.tsx': 1,
  'card/NewCategoryDialog.tsx': 1,
  'card/RuleDialog.tsx': 1,
  'completeness/UntrackedDialog.tsx': 1,
  'distribution/BudgetDialogs.tsx': 2,
  'invest/BrokerLinkCard.tsx': 1,
  'naming/NameDialog.tsx': 1,
  'statements/FileMapping.tsx': 1,
  'statements/NewContractDialog.tsx': 1,
  'statements/PdfMapping.tsx': 1,
  'statements/ProfileChoice.tsx': 1,
  'statements/StatementDelete.tsx': 1,
  'statements/UncheckedMark.tsx': 1,
  'version/dialogs.tsx': 2,
};

// `small`: accessibility.test.ts; `accounts`: accessibilityAccounts.test.ts; `budget`:
// accessibilityBudget.test.ts; `pdf`: pdfStatementLayout.test.ts.
const scannedBy: Record<string, Scan> = {
  'account/SnapshotDialog.tsx': 'accounts',
  'card/NewCategoryDialog.tsx': 'small',
  'card/RuleDialog.tsx': 'small',
  'completeness/UntrackedDialog.tsx': 'accounts',
  'distribution/BudgetDialogs.tsx': 'budget',
  'invest/BrokerLinkCard.tsx': 'budget',
  'naming/NameDialog.tsx': 'small',
  'statements/FileMapping.tsx': 'accounts',
  'statements/NewContractDialog.tsx': 'accounts',
  'statements/PdfMapping.tsx': 'pdf',
  'statements/ProfileChoice.tsx': 'accounts',
  'statements/StatementDelete.tsx': 'accounts',
  'statements/UncheckedMark.tsx': 'accounts',
  'version/dialogs.tsx': 'small',
};

export type Scan = 'small' | 'accounts' | 'budget' | 'pdf';

// The dialogs a scan opened, by file, against those it is to open.
export type DialogsOpened = ReturnType<typeof dialogsOpened>;

export function dialogsOpened() {
  const counts: Record<string, number> = {};
  return {
    add(file: string) {
      counts[file] = (counts[file] ?? 0) + 1;
    },
    files: () => counts,
    expected(scan: Scan): Record<string, number> {
      return Object.fromEntries(Object.entries(dialogUsers).filter(([file]) => scannedBy[file] === scan));
    },
  };
}

// Waits for the dialog named `name` on the page, once its data is in, scans it and counts
// it as one drawn by `file`.
export async function scanDialog(
  w: WorldPage, opened: DialogsOpened, file: string, name: string | RegExp, where: string,
): Promise<{ box: Locator; found: string[] }> {
  const box = w.page.getByRole('dialog', { name });
  await box.waitFor();
  await settled(w.backend);
  const found = await scan(w.page, where);
  opened.add(file);
  return { box, found };
}

// To a section of the sidebar, once its data is in, with the pointer out of the way.
export async function toSection(w: WorldPage, name: string): Promise<void> {
  await w.page.locator('.sidebar').getByRole('button', { name, exact: true }).click();
  await settled(w.backend);
  await w.page.mouse.move(1270, 790);
}

// A scan's findings and its dialogs, each counted as opened by its file.
export function dialogScanner(w: WorldPage, opened: DialogsOpened) {
  const found: string[] = [];
  const dialog = async (file: string, name: string | RegExp, where: string) => {
    const scanned = await scanDialog(w, opened, file, name, where);
    found.push(...scanned.found);
    return scanned.box;
  };
  return { found, dialog };
}
