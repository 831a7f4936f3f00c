// A payout's title with the payer's label hidden in private mode.
import type { PayoutPlan } from '../client/records';
import { payoutTitleParts } from './plan';

export function PayoutTitle({ plan, today }: { plan: PayoutPlan; today: string }) {
  const { head, source } = payoutTitleParts(plan, today);
  return (
    <>
      {head}
      {source !== null && <span class="sensitive">{source}</span>}
    </>
  );
}
