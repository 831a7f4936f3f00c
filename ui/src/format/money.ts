// Money arrives as decimal text and is formatted digit by digit: no floating point
// ever touches an amount, so nothing is shown rounded by accident.
import { currencySymbol, MINUS, NBSP } from './names';

export interface MoneyOptions {
  whole?: boolean;
  sign?: boolean;
  bare?: boolean;
}

export interface MoneyParts {
  sign: '' | '+' | typeof MINUS;
  whole: string;            // grouped by no-break spaces
  fraction: string | null;  // two digits, null with `whole`
  symbol: string;           // empty with `bare`
}

const allZeros = /^0*$/;

function groupThousands(digits: string): string {
  const trimmed = digits.replace(/^0+/, '') || '0';
  const head = trimmed.length % 3;
  const groups = head ? [trimmed.slice(0, head)] : [];
  for (let i = head; i < trimmed.length; i += 3) groups.push(trimmed.slice(i, i + 3));
  return groups.join(NBSP);
}

function isDigits(text: string): boolean {
  return /^\d*$/.test(text);
}

// The sign, the whole part and the fraction cut or padded to two digits; anything after
// a second point is ignored.
function splitAmount(amount: string): { negative: boolean; whole: string; fraction: string } {
  let text = amount.trim();
  const negative = text.startsWith('-');
  if (negative || text.startsWith('+')) text = text.slice(1);
  const [whole = '', fraction = ''] = text.split('.');
  return { negative, whole, fraction: fraction.slice(0, 2).padEnd(2, '0') };
}

export function moneyParts(amount: string, currency = 'RUB', options: MoneyOptions = {}): MoneyParts {
  const split = splitAmount(amount);
  const negative = split.negative;
  let whole = split.whole;
  let fraction: string | null = split.fraction;

  if (options.whole) {
    // Half a unit rounds away from zero, whatever the sign.
    if (Number(fraction) >= 50 && isDigits(whole)) whole = (BigInt(whole || '0') + 1n).toString();
    fraction = null;
  }

  const zero = allZeros.test(whole) && (fraction === null || allZeros.test(fraction));
  const sign = zero ? '' : negative ? MINUS : options.sign ? '+' : '';
  return {
    sign,
    whole: isDigits(whole) ? groupThousands(whole) : whole,
    fraction,
    symbol: options.bare ? '' : currencySymbol(currency),
  };
}

export function money(amount: string, currency = 'RUB', options: MoneyOptions = {}): string {
  const p = moneyParts(amount, currency, options);
  const fraction = p.fraction === null ? '' : `,${p.fraction}`;
  const symbol = p.symbol ? `${NBSP}${p.symbol}` : '';
  return `${p.sign}${p.whole}${fraction}${symbol}`;
}

export function approxRub(amount: string | null | undefined, options: Omit<MoneyOptions, 'whole'> = {}): string {
  if (amount === null || amount === undefined) return '—';
  return `≈${NBSP}${money(amount, 'RUB', { ...options, whole: true })}`;
}

// Exact sums of money texts in kopecks, for the few totals the page adds up itself.
export function toKopecks(amount: string): bigint {
  const { negative, whole, fraction } = splitAmount(amount);
  if (!isDigits(whole) || !isDigits(fraction) || !/\d/.test(amount)) throw new Error(`не сумма: ${amount}`);
  const kopecks = BigInt(whole || '0') * 100n + BigInt(fraction);
  return negative ? -kopecks : kopecks;
}

export function fromKopecks(kopecks: bigint): string {
  const negative = kopecks < 0n;
  const digits = (negative ? -kopecks : kopecks).toString().padStart(3, '0');
  return `${negative ? '-' : ''}${digits.slice(0, -2)}.${digits.slice(-2)}`;
}

// Absent amounts count as zero.
export function sumMoney(amounts: ReadonlyArray<string | null | undefined>): string {
  let total = 0n;
  for (const a of amounts) if (a !== null && a !== undefined) total += toKopecks(a);
  return fromKopecks(total);
}
