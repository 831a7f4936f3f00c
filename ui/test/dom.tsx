// Mounting components into the document for tests, and poking them as a user would.
import { render, type ComponentChild } from 'preact';
import { act } from 'preact/test-utils';

const mounted: HTMLElement[] = [];

export async function mount(node: ComponentChild): Promise<HTMLElement> {
  const root = document.createElement('div');
  document.body.append(root);
  mounted.push(root);
  await act(() => render(node, root));
  return root;
}

export function unmountAll(): void {
  for (const root of mounted.splice(0)) {
    render(null, root);
    root.remove();
  }
}

// Lets settled promises run their handlers; works with fake timers too.
export async function flush(): Promise<void> {
  await act(async () => {
    for (let i = 0; i < 20; i++) await Promise.resolve();
  });
}

export async function fire(target: Element | null | undefined, event: Event): Promise<void> {
  if (!target) throw new Error(`no element for ${event.type}`);
  await act(() => void target.dispatchEvent(event));
  await flush();
}

export const click = (el: Element | null | undefined) => fire(el, new MouseEvent('click', { bubbles: true, cancelable: true }));
export const enter = (el: Element | null | undefined) => fire(el, new MouseEvent('mouseenter'));
export const leave = (el: Element | null | undefined) => fire(el, new MouseEvent('mouseleave'));
export const key = (el: Element | null | undefined, name: string, init: KeyboardEventInit = {}) =>
  fire(el, new KeyboardEvent('keydown', { key: name, bubbles: true, cancelable: true, ...init }));

export async function type(input: HTMLInputElement, text: string): Promise<void> {
  input.value = text;
  await fire(input, new Event('input', { bubbles: true }));
}

export function byLabel(root: ParentNode, label: string): HTMLElement | null {
  return root.querySelector<HTMLElement>(`[aria-label="${label}"]`);
}

export function byText(root: ParentNode, selector: string, text: string): HTMLElement | undefined {
  return [...root.querySelectorAll<HTMLElement>(selector)].find((e) => e.textContent === text);
}
