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
