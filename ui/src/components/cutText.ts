// Labels cut with an ellipsis: on hover, one that is cut shows its whole text as a title;
// one that fits has none, so that the pointer raises no box repeating what is in view. In
// private mode a label holding private text shows nothing more than the screen does.
import type { JSX } from 'preact';

const privateText = (el: HTMLElement) =>
  document.documentElement.hasAttribute('data-private') &&
  (el.closest('.sensitive, .num') !== null || el.querySelector('.sensitive, .num') !== null);

export function titleWhenCut(e: JSX.TargetedMouseEvent<HTMLElement>): void {
  const el = e.currentTarget;
  if (el.scrollWidth > el.clientWidth && !privateText(el)) el.title = el.textContent ?? '';
  else el.removeAttribute('title');
}
