// Whether private mode is on, as the privacy toggle marks it on the page's root; for the
// few texts that are said rather than shown (accessible names), which a blur cannot hide.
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
