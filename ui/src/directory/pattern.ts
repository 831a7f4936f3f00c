// Patterns of aliases and rules put into words. The pattern is only read as text here:
// it is never turned into a regular expression of the page.

export interface PatternWords {
  text: string;
  // Told in words from a "re:" pattern, so the raw pattern is worth offering.
  simplified: boolean;
}

function phoneText(rest: string): string {
  const d = rest.replace(/\D/g, '');
  if (d.length !== 11) return rest;
  return `+${d[0]} ${d.slice(1, 4)} ${d.slice(4, 7)}-${d.slice(7, 9)}-${d.slice(9, 11)}`;
}

// Splits at every "|" outside groups and bracketed classes; a backslash protects the
// character after it.
export function topAlternatives(expression: string): string[] {
  const parts: string[] = [];
  let current = '';
  let depth = 0;
  let inClass = false;
  for (let i = 0; i < expression.length; i++) {
    const c = expression[i]!;
    if (c === '\\') {
      current += c + (expression[i + 1] ?? '');
      i++;
      continue;
    }
    if (inClass) {
      if (c === ']') inClass = false;
    } else if (c === '[') {
      inClass = true;
      // A "]" right after the opening (or after "^") belongs to the class.
      if (expression[i + 1] === '^') current += expression[++i];
      if (expression[i + 1] === ']') {
        current += c + expression[++i];
        continue;
      }
    } else if (c === '(') {
      depth++;
    } else if (c === ')') {
      depth = Math.max(0, depth - 1);
    } else if (c === '|' && depth === 0) {
      parts.push(current);
      current = '';
      continue;
    }
    current += c;
  }
  parts.push(current);
  return parts;
}

// One alternative in words, step by step.
export function alternativeWords(alternative: string): string {
  let s = alternative.replace(/^\(\?i\)/, '');
  s = s.replace(/\\b/g, '').replace(/[\^$]/g, '');
  s = s.replace(/\\s[+*]?/g, ' ').replace(/\s\?/g, ' ');
  s = s.replace(/\[([^\]\\])[^\]]*\]/g, '$1');
  s = s.replace(/\\d(?:[+*]|\{\d+(?:,\d*)?\})?/g, '…').replace(/\.[+*]/g, '…');
  // A parenthesis after an odd run of backslashes is a character, not a group.
  s = s.replace(/(?<!(?:^|[^\\])(?:\\\\)*\\)\((?:\?:)?([^()]*)\)\??/g, (_, inner: string) => inner.replace(/\|/g, '/'));
  s = s.replace(/(?<=\S)\?/g, '');
  s = s.replace(/\\(.)/g, '$1');
  s = s.replace(/\s+/g, ' ').trim();
  const mcc = /^mcc(\d[\d/]*)$/i.exec(s);
  return mcc ? `код точки ${mcc[1]}` : s;
}

export function describePattern(pattern: string, limit = 3): PatternWords {
  if (pattern.startsWith('phone:')) return { text: `телефон ${phoneText(pattern.slice(6))}`, simplified: false };
  if (pattern.startsWith('mcc:')) return { text: `код точки ${pattern.slice(4)}`, simplified: false };
  if (!pattern.startsWith('re:')) return { text: pattern, simplified: false };
  const expression = pattern.slice(3).replace(/^\(\?i\)/, '');
  const words: string[] = [];
  for (const alternative of topAlternatives(expression)) {
    const w = alternativeWords(alternative);
    if (w !== '' && !words.includes(w)) words.push(w);
  }
  if (words.length === 0) return { text: 'шаблон', simplified: true };
  const shown = words.slice(0, limit).join(', ');
  const more = words.length - limit;
  return { text: `текст содержит: ${shown}${more > 0 ? ` … ещё ${more}` : ''}`, simplified: true };
}

// Stored pay days read "5,20"; the field shows them with a blank after each comma.
export function payDaysText(stored: string): string {
  return stored.replace(/,/g, ', ');
}

// The typed pay days to send, or null when they say what is stored already.
export function payDaysEdit(typed: string, stored: string): string | null {
  return typed.replace(/\s/g, '') === stored ? null : typed;
}
