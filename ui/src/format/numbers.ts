// Counts and axis figures.
import { MINUS, NBSP } from './names';
import { money } from './money';

// Russian plural forms: 1, 21, 101 take one; 2–4, 22–24 take few; the rest many.
export function plural(n: number, one: string, few: string, many: string): string {
  const abs = Math.abs(Math.trunc(n));
  const r10 = abs % 10;
  const r100 = abs % 100;
  if (r10 === 1 && r100 !== 11) return one;
  if (r10 >= 2 && r10 <= 4 && (r100 < 10 || r100 >= 20)) return few;
  return many;
}

// Rounds half up on the magnitude; the caller puts the sign in front.
function roundedTenths(a: number, unit: number): number {
  return Math.floor(a / (unit / 10) + 0.5);
}

export function compactNumber(n: number): string {
  const a = Math.abs(n);
  const sign = n < 0 ? MINUS : '';
  if (a >= 1_000_000) {
    if (a < 10_000_000) {
      const tenths = roundedTenths(a, 1_000_000);
      const whole = Math.floor(tenths / 10);
      const rest = tenths % 10;
      return `${sign}${whole}${rest ? `,${rest}` : ''}${NBSP}млн`;
    }
    return `${sign}${Math.floor(a / 1_000_000 + 0.5)}${NBSP}млн`;
  }
  if (a >= 1_000) return `${sign}${Math.floor(a / 1_000 + 0.5)}${NBSP}тыс`;
  return `${sign}${Math.floor(a + 0.5)}`;
}

// The ticks of one value axis, as `niceScale` lays them out.
export interface AxisTicks {
  step: number;
  ticks: ReadonlyArray<number>;
}

// Decimals that show a step exactly in the axis's unit, so that neighbouring ticks differ.
function stepDecimals(step: number): number {
  for (let d = 0; d < 9; d++) {
    const scaled = step * 10 ** d;
    if (Math.abs(scaled - Math.round(scaled)) < 1e-6 * Math.max(1, scaled)) return d;
  }
  return 9;
}

// A tick label: one unit for the whole axis, that of its largest tick, and as many
// decimals as the step needs ("0,995 млн | 1 млн | 1,005 млн").
export function axisNumber(n: number, axis: AxisTicks): string {
  const top = Math.max(Math.abs(n), ...axis.ticks.map(Math.abs));
  const [unit, word] = top >= 1_000_000 ? [1_000_000, `${NBSP}млн`] : top >= 1_000 ? [1_000, `${NBSP}тыс`] : [1, ''];
  const digits = (Math.abs(n) / unit).toFixed(stepDecimals(axis.step / unit));
  const text = digits.includes('.') ? digits.replace(/0+$/, '').replace(/\.$/, '') : digits;
  if (/^[0.]*$/.test(text)) return '0';
  return `${n < 0 ? MINUS : ''}${text.replace('.', ',')}${word}`;
}

// A whole count with its thousands set apart, as figures are written everywhere.
export function groupedCount(n: number): string {
  return money(String(Math.trunc(n)), 'RUB', { whole: true, bare: true });
}

// A noun as it follows a number: in the nominative «1 день», «2 дня», «5 дней»; in the
// genitive, after «из» or «у», «из 1 дня», «из 31 дня», «из 22 дней».
export interface Noun {
  one: string;
  few: string;
  many: string;
  ofOne: string;
  ofMany: string;
}

export type NounCase = 'nominative' | 'genitive';

export const nouns = {
  day: { one: 'день', few: 'дня', many: 'дней', ofOne: 'дня', ofMany: 'дней' },
  operation: { one: 'операция', few: 'операции', many: 'операций', ofOne: 'операции', ofMany: 'операций' },
  statement: { one: 'выписка', few: 'выписки', many: 'выписок', ofOne: 'выписки', ofMany: 'выписок' },
  account: { one: 'счёт', few: 'счёта', many: 'счетов', ofOne: 'счёта', ofMany: 'счетов' },
  transfer: { one: 'перевод', few: 'перевода', many: 'переводов', ofOne: 'перевода', ofMany: 'переводов' },
} as const satisfies Record<string, Noun>;

// The noun's form after `n`. In the genitive a number that takes the singular (1, 21, 101)
// keeps it, and every other takes the plural.
export function nounAfter(n: number, noun: Noun, grammaticalCase: NounCase = 'nominative'): string {
  if (grammaticalCase === 'genitive') return plural(n, noun.ofOne, noun.ofMany, noun.ofMany);
  return plural(n, noun.one, noun.few, noun.many);
}

// The count written as figures are, with its noun: «2 730 операций», «из 31 дня».
export function counted(n: number, noun: Noun, grammaticalCase: NounCase = 'nominative'): string {
  return `${groupedCount(n)} ${nounAfter(n, noun, grammaticalCase)}`;
}

// "у 1 операции", "у 3 операций": the count with the noun after "у".
export function opsCount(n: number): string {
  return counted(n, nouns.operation, 'genitive');
}
