import type { ComponentChildren } from 'preact';
import { inlineParts } from './notes';

// The item's text as nodes: bold and code spans styled, everything inserted as text.
export function inlineMarkup(text: string): ComponentChildren {
  return inlineParts(text).map((part, i) => {
    if (part.kind === 'bold') return <strong key={i} class="md-bold">{part.text}</strong>;
    if (part.kind === 'code') return <code key={i} class="md-code">{part.text}</code>;
    return part.text;
  });
}
