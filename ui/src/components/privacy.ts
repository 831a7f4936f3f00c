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

// What a screen reader hears of a figure or a private text in private mode.
export const hiddenText = 'скрыто';

const masked = '.num, .sensitive';
// A control keeps its role and is named «скрыто»; any other element stands as one image of
// that name, its text out of the tree. Fields are left alone: what stands in them is read
// while they have the focus, as it is then shown.
const control = 'button, a[href], summary, [role="button"], [role="link"], [role="tab"], [role="radio"], [role="option"], [role="menuitem"]';
const field = 'input, textarea, select';
const mark = 'data-hidden-text';
// An own name the element had before it was masked, given back when privacy ends.
const ownName = 'data-own-name';

function hide(el: Element): void {
  if (el.closest('svg') !== null || el.matches(field)) return;
  const name = el.getAttribute('aria-label');
  if (el.hasAttribute(mark)) {
    // A name set afresh by the page while masked is kept for later.
    if (name !== hiddenText) {
      if (name === null) el.removeAttribute(ownName);
      else el.setAttribute(ownName, name);
      el.setAttribute('aria-label', hiddenText);
    }
    return;
  }
  if (name !== null) el.setAttribute(ownName, name);
  if (el.matches(control)) {
    el.setAttribute(mark, 'name');
  } else {
    el.setAttribute(mark, 'image');
    el.setAttribute('role', 'img');
  }
  el.setAttribute('aria-label', hiddenText);
}

function reveal(el: Element): void {
  const kind = el.getAttribute(mark);
  if (kind === null) return;
  const name = el.getAttribute(ownName);
  if (name === null) el.removeAttribute('aria-label');
  else el.setAttribute('aria-label', name);
  if (kind === 'image') el.removeAttribute('role');
  el.removeAttribute(ownName);
  el.removeAttribute(mark);
}

function hideWithin(node: Node): void {
  if (!(node instanceof Element)) return;
  if (node.matches(masked)) hide(node);
  for (const el of node.querySelectorAll(masked)) hide(el);
}

// While the root carries the private mark, every figure and private text of the page is
// hidden from assistive technology as it is blurred on screen, also those drawn later; the
// mark gone, each gets back what it had. Returns the function that stops watching.
export function keepPrivateFromReaders(doc: Document = document): () => void {
  const root = doc.documentElement;
  const page = new MutationObserver((records) => {
    for (const r of records) {
      if (r.type === 'childList') {
        r.addedNodes.forEach(hideWithin);
      } else if (r.target instanceof Element) {
        if (r.target.matches(masked)) hide(r.target);
        else reveal(r.target);
      }
    }
  });
  let on = false;
  const follow = () => {
    const now = root.hasAttribute('data-private');
    if (now === on) return;
    on = now;
    if (on) {
      hideWithin(doc.body);
      page.observe(doc.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['class', 'aria-label'] });
    } else {
      page.disconnect();
      for (const el of doc.body.querySelectorAll(`[${mark}]`)) reveal(el);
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
