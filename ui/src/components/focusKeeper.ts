// A control that goes away while it holds the focus (a warning's button once the books
// reload without the warning, a row that leaves its list) drops the focus to the page's
// body, and the keyboard would start again from the window's top. The focus goes to the
// page's heading instead, so the next Tab reaches what follows it. A click on the page's
// empty space leaves the focus where the browser puts it: the control clicked away from
// is still there. Only what Tab reaches counts: an element focused by a script alone
// (tabindex -1, as a starting mark is) leaves the browser's own starting point alone.
const fallbacks = ['.page-title', 'main', '#root'];

export function keepFocusOnPage(doc: Document = document): () => void {
  let last: Element | null = null;
  const onFocusIn = (e: FocusEvent) => {
    last = e.target instanceof HTMLElement && e.target.tabIndex >= 0 ? e.target : null;
  };
  const observer = new MutationObserver(() => {
    if (!last || last.isConnected) return;
    last = null;
    if (doc.activeElement && doc.activeElement !== doc.body) return;
    const to = fallbacks.map((s) => doc.querySelector<HTMLElement>(s)).find((el) => el !== null);
    if (!to) return;
    // Reached by the focus as a page's landmark is, never by Tab.
    if (!to.hasAttribute('tabindex')) to.setAttribute('tabindex', '-1');
    to.focus({ preventScroll: true });
  });
  doc.addEventListener('focusin', onFocusIn);
  observer.observe(doc.body, { childList: true, subtree: true });
  return () => {
    doc.removeEventListener('focusin', onFocusIn);
    observer.disconnect();
  };
}
