// The risks tab: the structure of the portfolio and what a default would cost.
import { BarList } from '../charts/BarList';
import type { IssuerRisk, StructureBlock } from '../client/records';
import { Badge } from '../components/badges';
import { Icon } from '../components/icons';
import { Card, CardHeader } from '../components/layout';
import { Tooltip } from '../components/tooltip';
import { dotDate } from '../format/days';
import { money } from '../format/money';
import { Money } from '../format/MoneyAmount';
import { NBSP } from '../format/names';
import { HintLabel } from './HintLabel';
import { decimalText, riskTone } from './investText';
import { largestRisk } from './investView';

const whole = (amount: string) => money(amount, 'RUB', { whole: true });
const share0 = (share: number | null) => `${decimalText(share ?? 0, 0)}${NBSP}%`;

export function StructureCard({ blocks, warnings, asOf }: {
  blocks: ReadonlyArray<StructureBlock>;
  warnings: ReadonlyArray<string>;
  asOf: string | null;
}) {
  return (
    <Card class="invest-structure">
      <CardHeader
        title={
          <HintLabel
            label="Структура"
            title="Доли портфеля"
            hint="Класс и эмитент — доли всего портфеля (облигации, фонды, акции, деньги); рейтинг, срок до погашения и купон — доли только облигаций. Предупреждение — больше 25 % портфеля у одного эмитента (кроме ОФЗ) или больше 20 % бумаг высокого риска."
          />
        }
        right={asOf !== null ? `на ${dotDate(asOf)}` : undefined}
      />
      <div class="invest-body">
        {warnings.map((w, i) => (
          <p key={i} class="invest-warning">
            <Icon name="triangle-alert" />
            <span>{w}</span>
          </p>
        ))}
        <div class="invest-blocks">
          {blocks.map((b, i) => {
            const scope = b.bonds ? 'облигаций' : 'портфеля';
            return (
              <div class="invest-block" key={`${i}:${b.title}`}>
                <div class="invest-block-title">
                  {b.title}
                  <span class="invest-grey">{` · % ${scope}`}</span>
                </div>
                <BarList
                  label={`${b.title}: доли ${scope}`}
                  items={b.items.map((item, j) => ({
                    key: `${j}:${item.label}`,
                    label: item.label,
                    value: item.share ?? 0,
                    display: share0(item.share),
                    hint: `${item.label}: ${whole(item.value)}, ${decimalText(item.share ?? 0, 1)}${NBSP}% ${scope}`,
                  }))}
                />
              </div>
            );
          })}
        </div>
      </div>
    </Card>
  );
}

function RatingText({ risk }: { risk: IssuerRisk }) {
  if (risk.state) return <>госдолг</>;
  return (
    <>
      {risk.rating || 'нет рейтинга'}
      {risk.risk !== '' && (
        <>
          {' '}
          <Tooltip title="Уровень риска" text="Оценка брокера: низкий, средний или высокий.">
            <Badge tone={riskTone(risk.risk)}>{risk.risk}</Badge>
          </Tooltip>
        </>
      )}
    </>
  );
}

export function RiskCard({ risk, asOf }: { risk: ReadonlyArray<IssuerRisk>; asOf: string | null }) {
  const top = largestRisk(risk);
  return (
    <Card class="invest-risk">
      <CardHeader
        title={
          <HintLabel
            label="Риск дефолта"
            title="Как читать риск"
            hint="Чем ниже рейтинг и выше доходность, тем выше риск: высокая доходность — плата рынка за него. Больше 10–15 % у одного негосударственного эмитента — повод разнести вложения. ОФЗ — государство, риск минимален."
          />
        }
        right={`${asOf !== null ? `на ${dotDate(asOf)} · ` : ''}если эмитент перестанет платить сегодня`}
      />
      <div class="invest-body invest-scroll">
        <table class="invest-table">
          <thead>
            <tr>
              <th>Эмитент</th>
              <th class="end">
                <HintLabel label="% облигаций" title="Доля в облигациях" hint="От стоимости только облигаций, без фондов, акций и денег — поэтому больше, чем доля эмитента в «Структуре», где база — весь портфель." />
              </th>
              <th class="invest-wide">Рейтинг · риск</th>
              <th class="end">
                <HintLabel label="Не вернётся" hint="Уплачено минус уже полученные купоны, не меньше 0. На деле при дефолте обычно возвращается часть долга, но не сразу." />
              </th>
              <th class="end invest-wide">
                <HintLabel label="Не придёт по графику" hint="Купоны и номинал, которые эмитент должен выплатить по графику." />
              </th>
            </tr>
          </thead>
          <tbody>
            {risk.map((r, i) => (
              <tr key={`${i}:${r.issuer}`}>
                <td>
                  {r.issuer}
                  {r.state && <span class="invest-grey"> · государство</span>}
                  <span class="invest-narrow invest-small"><RatingText risk={r} /></span>
                </td>
                <td class="end"><span class="num">{share0(r.share)}</span></td>
                <td class="invest-wide"><RatingText risk={r} /></td>
                <td class={r.state ? 'end invest-grey' : 'end'}><Money amount={r.at_risk} whole /></td>
                <td class="end invest-wide"><Money amount={r.to_come} whole /></td>
              </tr>
            ))}
          </tbody>
        </table>
        {top !== null && (
          <p class="invest-risk-top">
            {'Самый крупный негосударственный риск — '}
            {top.issuer}
            {': при дефолте сегодня не вернётся до '}
            <Money amount={top.at_risk} whole />
            {'.'}
          </p>
        )}
      </div>
    </Card>
  );
}
