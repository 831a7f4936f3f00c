// The accounts the user marked as own without statements, with what went to and came from them.
import type { UntrackedSummary } from '../client/records';
import { LinkButton } from '../components/Button';
import { Card } from '../components/layout';
import { Hint } from '../components/tooltip';
import { titleWithCount } from '../format/Count';
import { Money } from '../format/MoneyAmount';
import { isAbove0 } from './completeness';

function Flows({ in_rub, out_rub }: { in_rub: string; out_rub: string }) {
  // One inline box, so that a flex line's gap does not open between a word and its sum.
  return (
    <span>
      {isAbove0(out_rub) && <>{' · ушло '}<Money amount={out_rub} whole /></>}
      {isAbove0(in_rub) && <>{' · пришло '}<Money amount={in_rub} whole /></>}
    </span>
  );
}

export function UntrackedSummaryCard({ untracked, onAccount }: { untracked: UntrackedSummary; onAccount: (label: string) => void }) {
  return (
    <Card class="untracked-summary">
      <div class="untracked-summary-head">
        {titleWithCount('На свои счета без выписок', untracked.count)}
        <Hint
          title="Свой счёт без выписок"
          text="Счета, которые вы отметили своими, хотя их выписок нет. Переводы на них — свои: не трата и не доход; о второй стороне они не напоминают и в счётчики выше не входят. Капитал без их остатков неполон."
        />
        <Flows in_rub={untracked.in_rub} out_rub={untracked.out_rub} />
      </div>
      <ul class="untracked-summary-list">
        {untracked.accounts.map((a) => (
          <li key={a.label} class="untracked-account">
            <LinkButton class="sensitive" onClick={() => onAccount(a.label)}>{a.label}</LinkButton>
            {a.bank !== '' && ` · ${a.bank}`}
            {` · ${a.count}`}
            <Flows in_rub={a.in_rub} out_rub={a.out_rub} />
          </li>
        ))}
      </ul>
    </Card>
  );
}
