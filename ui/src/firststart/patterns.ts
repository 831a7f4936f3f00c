// The owner's aliases as the directory stores them: a name as typed, a phone as
// "phone:" and the eleven digits of a Russian number.

export function phonePattern(text: string): string | undefined {
  let digits = text.replace(/\D/g, '');
  if (digits.length === 10) digits = `7${digits}`;
  else if (digits.length === 11 && digits.startsWith('8')) digits = `7${digits.slice(1)}`;
  return digits.length === 11 && digits.startsWith('7') ? `phone:${digits}` : undefined;
}

export function namePattern(text: string): string | undefined {
  const name = text.trim().replace(/\s+/g, ' ');
  return name.length >= 3 ? name : undefined;
}

export const isPhone = (pattern: string): boolean => pattern.startsWith('phone:');
export const phoneDigits = (pattern: string): string => pattern.slice('phone:'.length);

// What the form would add: the names, then the phone; refused and known ones left out.
export function candidates(name: string, latin: string, phone: string, known: ReadonlyArray<string>): string[] {
  const all = [namePattern(name), namePattern(latin), phone.trim() === '' ? undefined : phonePattern(phone)];
  const out: string[] = [];
  for (const p of all) if (p !== undefined && !known.includes(p) && !out.includes(p)) out.push(p);
  return out;
}

export const phoneRefusal = 'Телефон — российский мобильный, 11 цифр: +7 900 123-45-67';
