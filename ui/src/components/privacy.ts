// Whether private mode is on, as the privacy toggle marks it on the page's root; for the
// texts that a blur cannot hide: accessible names, and the options of a native list, which
// the system draws outside the page.
import { useEffect, useState } from 'preact/hooks';

const isPrivate = () => document.documentElement.hasAttribute('data-private');

export function usePrivate(): boolean {
  const [on, setOn] = useState(isPrivate);
  useEffect(() => {
    setOn(isPrivate());
    const observer = new MutationObserver(() => setOn(isPrivate()));
    observer.observe(document.documentElement, { attributes: true, attributeFilter: ['data-private'] });
    return () => observer.disconnect();
  }, []);
  return on;
}

// A private text as private mode shows it where it cannot be blurred: each character a dot,
// the spaces kept, so the text keeps its shape as a blurred one does.
export function maskedText(text: string): string {
  return text.replace(/\S/gu, '•');
}

// A sentence as private mode says it where it cannot be blurred: its words kept, each of its
// figures (an amount, a day, a number) masked as a private text is.
export function maskedFigures(text: string): string {
  return text.replace(/\d(?:[\d\s\u00a0\u202f.,:/'-]*\d)?/gu, maskedText);
}

// What a screen reader hears of a figure or a private text in private mode.
export const hiddenText = 'скрыто';

const masked = '.num, .sensitive';
// A control keeps its role and is named «скрыто»: a control hands out its name, never its
// text. Any other element stands as one image named «скрыто», and its text goes into its
// `data-shown`, which the style sheet draws (blurred) as generated content that assistive
// technology is told to skip: text in the page itself, however hidden, is still handed out
// by some engines as the text of the element or of the line around it. Fields are left
// alone: what stands in them is read while they have the focus, as it is then shown; so is
// a block that holds controls, whose private parts are masked one by one.
const control = 'button, a[href], summary, [role="button"], [role="link"], [role="tab"], [role="radio"], [role="option"], [role="menuitem"]';
const field = 'input, textarea, select';
const holdsControls = 'button, a[href], input, select, textarea, summary, [tabindex]';
const mark = 'data-hidden-text';
const shown = 'data-shown';
// What the element had before it was masked, given back when privacy ends.
const ownName = 'data-own-name';
const ownRole = 'data-own-role';

// The text each masked text node held, while it is drawn from `data-shown`.
const kept = new WeakMap<Text, string>();
// Text nodes this code emptied, so that the record of that change is not taken for the page's.
const emptied = new WeakSet<Text>();

function textNodes(el: Element): Text[] {
  const out: Text[] = [];
  const walker = el.ownerDocument.createTreeWalker(el, NodeFilter.SHOW_TEXT);
  for (let n = walker.nextNode(); n; n = walker.nextNode()) out.push(n as Text);
  return out;
}

function setAttr(el: Element, name: string, value: string): void {
  if (el.getAttribute(name) !== value) el.setAttribute(name, value);
}

// Keeps the page's text of `el` out of the page and in `data-shown`.
function takeText(el: Element): void {
  let text = '';
  for (const n of textNodes(el)) {
    if (n.data !== '') {
      kept.set(n, n.data);
      emptied.add(n);
      n.data = '';
    }
    text += kept.get(n) ?? '';
  }
  setAttr(el, shown, text);
}

function remember(el: Element, attr: string, keep: string): void {
  const own = el.getAttribute(attr);
  if (own === null) el.removeAttribute(keep);
  else el.setAttribute(keep, own);
}

function hide(el: Element): void {
  if (el.closest('svg') !== null || el.matches(field)) return;
  const kind = el.getAttribute(mark);
  if (el.matches(control)) {
    if (kind === null) {
      remember(el, 'aria-label', ownName);
      el.setAttribute(mark, 'name');
    } else if (el.getAttribute('aria-label') !== hiddenText) {
      // A name set afresh by the page while masked is kept for later.
      remember(el, 'aria-label', ownName);
    }
    setAttr(el, 'aria-label', hiddenText);
    return;
  }
  if (kind === null) {
    // Inside a masked element its text is drawn, and hidden, with the whole.
    if (el.parentElement?.closest(`[${mark}="image"]`)) return;
    if (el.querySelector(holdsControls) !== null) return;
    for (const inner of el.querySelectorAll(`[${mark}="image"]`)) absorb(inner);
    remember(el, 'aria-label', ownName);
    remember(el, 'role', ownRole);
    el.setAttribute(mark, 'image');
  } else if (el.getAttribute('aria-label') !== hiddenText) {
    remember(el, 'aria-label', ownName);
  }
  setAttr(el, 'role', 'img');
  setAttr(el, 'aria-label', hiddenText);
  takeText(el);
}

function giveBack(el: Element, attr: string, keep: string): void {
  const own = el.getAttribute(keep);
  if (own === null) el.removeAttribute(attr);
  else el.setAttribute(attr, own);
  el.removeAttribute(keep);
}

// An element masked on its own that now stands inside a masked one: its text stays kept,
// and is drawn by the outer one.
function absorb(el: Element): void {
  el.removeAttribute(mark);
  giveBack(el, 'aria-label', ownName);
  giveBack(el, 'role', ownRole);
  el.removeAttribute(shown);
}

// `rehide`: private mode goes on, so what the element held that is private is masked in turn.
function reveal(el: Element, rehide: boolean): void {
  const kind = el.getAttribute(mark);
  if (kind === null) return;
  el.removeAttribute(mark);
  giveBack(el, 'aria-label', ownName);
  if (kind !== 'image') return;
  giveBack(el, 'role', ownRole);
  for (const n of textNodes(el)) {
    const text = kept.get(n);
    if (text !== undefined && n.data === '') n.data = text;
    kept.delete(n);
  }
  el.removeAttribute(shown);
  if (rehide) for (const inner of el.querySelectorAll(masked)) hide(inner);
}

function hideWithin(node: Node): void {
  if (!(node instanceof Element)) return;
  if (node.matches(masked)) hide(node);
  for (const el of node.querySelectorAll(masked)) hide(el);
}

// The masked element a change inside belongs to.
const maskedAround = (n: Node): Element | null =>
  (n instanceof Element ? n : n.parentElement)?.closest(`[${mark}="image"]`) ?? null;

// While the root carries the private mark, every figure and private text of the page is
// hidden from assistive technology as it is blurred on screen, also those drawn later; the
// mark gone, each gets back what it had. Returns the function that stops watching.
export function keepPrivateFromReaders(doc: Document = document): () => void {
  const root = doc.documentElement;
  const page = new MutationObserver((records) => {
    const changed = new Set<Element>();
    for (const r of records) {
      if (r.type === 'characterData') {
        const n = r.target as Text;
        // Our own emptying; any other write is the page's new text.
        if (n.data === '' && emptied.has(n)) {
          emptied.delete(n);
          continue;
        }
        kept.delete(n);
        const around = maskedAround(n);
        if (around) changed.add(around);
      } else if (r.type === 'childList') {
        r.addedNodes.forEach(hideWithin);
        const around = maskedAround(r.target);
        if (around) changed.add(around);
      } else if (r.target instanceof Element) {
        if (r.target.matches(masked)) hide(r.target);
        else reveal(r.target, true);
      }
    }
    for (const el of changed) if (el.isConnected) takeText(el);
  });
  let on = false;
  const follow = () => {
    const now = root.hasAttribute('data-private');
    if (now === on) return;
    on = now;
    if (on) {
      hideWithin(doc.body);
      page.observe(doc.body, {
        subtree: true, childList: true, characterData: true, attributes: true, attributeFilter: ['class', 'aria-label', 'role'],
      });
    } else {
      page.disconnect();
      for (const el of doc.body.querySelectorAll(`[${mark}]`)) reveal(el, false);
    }
  };
  const mode = new MutationObserver(follow);
  mode.observe(root, { attributes: true, attributeFilter: ['data-private'] });
  follow();
  return () => {
    mode.disconnect();
    page.disconnect();
  };
}
