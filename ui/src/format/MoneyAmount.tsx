import type { JSX } from 'preact';
import { moneyParts, type MoneyOptions } from './money';
import { NBSP } from './names';

export interface MoneyProps extends MoneyOptions {
  amount: string;
  currency?: string;
  approx?: boolean;
  // Style of the comma with the fraction, the symbol and the "≈".
  dim?: JSX.CSSProperties;
  class?: string;
}

const dimDefault: JSX.CSSProperties = { color: 'var(--ink-3)' };

// An amount on screen: a figure that never breaks, its fraction and symbol dimmer.
export function Money({ amount, currency = 'RUB', approx, dim = dimDefault, class: extra, ...options }: MoneyProps) {
  const p = moneyParts(amount, currency, options);
  return (
    <span class={extra ? `num ${extra}` : 'num'} style={{ whiteSpace: 'nowrap' }}>
      {approx && <span style={dim}>{`≈${NBSP}`}</span>}
      {p.sign}
      {p.whole}
      {p.fraction !== null && <span style={dim}>{`,${p.fraction}`}</span>}
      {p.symbol && <span style={dim}>{`${NBSP}${p.symbol}`}</span>}
    </span>
  );
}
