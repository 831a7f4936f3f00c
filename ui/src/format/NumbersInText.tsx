import type { ComponentChildren } from 'preact';

// A signed digit, then digits and the separators that sit inside figures, ending on a
// digit; or a lone signed digit; either may carry "тыс" or "млн" and a unit.
const figure = /[+\u2212-]?\d(?:[\d\u00a0 .,:/\u2013]*\d)?(?:[\u00a0 ](?:тыс|млн)(?![а-яё]))?(?:[\u00a0 ]?[₽$€¥₸%])?/g;

export function splitFigures(text: string): Array<{ text: string; figure: boolean }> {
  const out: Array<{ text: string; figure: boolean }> = [];
  let last = 0;
  for (const m of text.matchAll(figure)) {
    const at = m.index ?? 0;
    if (at > last) out.push({ text: text.slice(last, at), figure: false });
    out.push({ text: m[0], figure: true });
    last = at + m[0].length;
  }
  if (last < text.length) out.push({ text: text.slice(last), figure: false });
  return out;
}

// A figure with its unit ("13–22 %", "2,4 млн ₽") reads as one: no line ends inside it.
const withUnit = /(?:[₽$€¥₸%]|тыс|млн)$/;

// Marks every figure in a text, so that private mode hides numbers inside explanations.
// The pieces stay in one inline box: in a flex line each loose piece would be an item of
// its own, and the line's gap would open between a word and its figure.
export function NumbersInText({ text }: { text: string }) {
  const pieces: ComponentChildren[] = splitFigures(text).map((p, i) =>
    p.figure ? <span key={i} class={withUnit.test(p.text) ? 'num num-unit' : 'num'}>{p.text}</span> : p.text,
  );
  return <span>{pieces}</span>;
}

// Content that may be a text of words and figures: a text gets its figures marked.
export function withFigures(content: ComponentChildren): ComponentChildren {
  return typeof content === 'string' ? <NumbersInText text={content} /> : content;
}
