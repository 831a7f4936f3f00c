// A result in money, signed and coloured by its sign.
import { Money } from '../format';
import { resultTone, signTone } from './investText';

export function SignedAmount({ amount, currency = 'RUB', whole = false, zeroNeutral = false }: {
  amount: string;
  currency?: string;
  whole?: boolean;
  // Zero in the secondary colour rather than the good one.
  zeroNeutral?: boolean;
}) {
  const tone = zeroNeutral ? signTone(amount) : resultTone(amount);
  return <Money amount={amount} currency={currency} whole={whole} sign class={`invest-${tone}`} />;
}
