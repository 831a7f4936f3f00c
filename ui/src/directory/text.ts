// Captions the directory's tabs share.
// "Входит в поступления." from "входит в поступления".
export function sentence(text: string): string {
  return `${text.charAt(0).toUpperCase()}${text.slice(1)}.`;
}

// A detail naming what an edit touched: у «Магазин 1».
export const ofName = (name: string) => `у «${name}»`;
export const quoted = (name: string) => `«${name}»`;
