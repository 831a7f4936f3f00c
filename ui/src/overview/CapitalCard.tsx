// The capital now: the rouble total, what it leaves out, and each currency.
import type { Overview } from '../client/records';
import { Card, CardHeader } from '../components/layout';
import { Tooltip } from '../components/tooltip';
import { Money } from '../format/MoneyAmount';
import { approxRub } from '../format/money';
import { NumbersInText } from '../format/NumbersInText';
import { balanceDateHint, balanceDateText, missingRatesText, ratesHint, ratesLine, unbalancedText } from './figures';

export function CapitalCard({ overview, today }: { overview: Overview; today: string }) {
  const caption = balanceDateText(overview.accounts, today);
  const unbalanced = unbalancedText(overview.accounts);
  const noRate = missingRatesText(overview.by_currency);
  const rates = ratesLine(overview.rates, overview.rates_day, today);
  return (
    <Card class="capital-card">
      <CardHeader
        title="Капитал"
        right={caption === null ? undefined : <Tooltip text={balanceDateHint}><span class="capital-date">{caption}</span></Tooltip>}
      />
      <div class="overview-body">
        <div class="capital-figure num">{approxRub(overview.capital_rub)}</div>
        {unbalanced !== null && <p class="capital-note capital-warning">{unbalanced}</p>}
        {noRate !== null && <p class="capital-note capital-warning">{noRate}</p>}
        <ul class="capital-currencies">
          {overview.by_currency.map((c) => (
            <li key={c.currency} class="capital-currency">
              <Money amount={c.amount} currency={c.currency} />
              {c.currency !== 'RUB' && <span class="num capital-rub">{approxRub(c.rub)}</span>}
            </li>
          ))}
        </ul>
        {rates !== null && (
          <Tooltip text={ratesHint}>
            <p class="capital-rates"><NumbersInText text={rates} /></p>
          </Tooltip>
        )}
      </div>
    </Card>
  );
}
