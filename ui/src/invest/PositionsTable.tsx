// The held securities; a row opens the security's panel.
import type { JSX } from 'preact';
import type { PositionRow } from '../client/records';
import { Badge } from '../components/badges';
import { cx } from '../components/cx';
import { Card, CardHeader, EmptyState } from '../components/layout';
import { Tooltip } from '../components/tooltip';
import { dotDate } from '../format/days';
import { money } from '../format/money';
import { Money } from '../format/MoneyAmount';
import { HintLabel } from './HintLabel';
import { kindLabel, percentText } from './investText';
import { SignedAmount } from './SignedAmount';
import { NumbersInText } from '../format/NumbersInText';
import { useRovingList } from '../components/rovingList';

export function PositionsCard({ positions, asOf, chosen, onChoose }: {
  positions: ReadonlyArray<PositionRow>;
  asOf: string | null;
  chosen: string | null;
  onChoose: (position: PositionRow) => void;
}) {
  return (
    <Card class="invest-positions">
      <CardHeader title="Позиции" right={`${asOf !== null ? `на ${dotDate(asOf)} · ` : ''}строка — подробности бумаги`} />
      {positions.length === 0
        ? <EmptyState title="Позиций нет" text="Бумаги появятся после загрузки портфеля кнопкой «Обновить»." />
        : <PositionsTable positions={positions} chosen={chosen} onChoose={onChoose} />}
    </Card>
  );
}

export function PositionsTable({ positions, chosen, onChoose }: {
  positions: ReadonlyArray<PositionRow>;
  chosen: string | null;
  onChoose: (position: PositionRow) => void;
}) {
  const rows = useRovingList();
  return (
    <div class="invest-body invest-scroll">
      <table class="invest-table invest-positions-table">
        <thead>
          <tr>
            <th>Бумага</th>
            <th class="end">Стоимость</th>
            <th class="end">
              <HintLabel label="К погашению" title="Доходность к погашению" hint="Годовая, если держать бумагу до погашения и получать купоны по графику. «К оферте» — если эмитент выкупит остаток номинала по номиналу в день оферты." />
            </th>
            <th class="end invest-wide">Купон</th>
            <th class="invest-wide">Ближайший купон</th>
            <th class="end">
              <HintLabel
                label="Результат"
                title="Результат позиции"
                hint="У облигации два числа: «сейчас» — если продать сегодня (с полученными купонами), «до погашения» — если держать, от своей цены покупки. У остальных бумаг — оценка брокера."
              />
              <span class="invest-small">сейчас · до погашения</span>
            </th>
          </tr>
        </thead>
        <tbody ref={rows}>
          {positions.map((p) => (
            <PositionLine key={p.uid} position={p} chosen={p.uid === chosen} onChoose={onChoose} />
          ))}
        </tbody>
      </table>
    </div>
  );
}

function PositionLine({ position: p, chosen, onChoose }: { position: PositionRow; chosen: boolean; onChoose: (p: PositionRow) => void }) {
  const bond = p.bond;
  const onKeyDown = (e: JSX.TargetedKeyboardEvent<HTMLTableRowElement>) => {
    if (e.target !== e.currentTarget || (e.key !== 'Enter' && e.key !== ' ')) return;
    e.preventDefault();
    onChoose(p);
  };
  return (
    <tr
      class={cx('invest-position', chosen && 'invest-position-chosen')}
      data-row-id={p.uid}
      aria-selected={chosen}
      onClick={() => onChoose(p)}
      onKeyDown={onKeyDown}
    >
      <td>
        <span class="invest-position-name">
          {p.name}
          {bond?.risk === 'высокий' && (
            <Tooltip title="Риск высокий" text="Уровень риска по оценке брокера. Подробнее — в карточке «Риск дефолта».">
              <Badge tone="warning">риск высокий</Badge>
            </Tooltip>
          )}
          {bond?.floating === true && (
            <Tooltip title="Плавающий купон" text="Ставка купона не зафиксирована заранее: купон без суммы — по последнему известному, с пометкой «оценка».">
              <Badge>плавающий</Badge>
            </Tooltip>
          )}
        </span>
        <span class="invest-small">
          {[p.ticker, kindLabel(p.kind), `${p.quantity} шт.`, p.maturity !== null ? `до ${dotDate(p.maturity)}` : '']
            .filter((part) => part !== '')
            .join(' · ')}
        </span>
      </td>
      <td class="end"><Money amount={p.value} currency={p.currency} /></td>
      <td class="end">
        <NumbersInText text={percentText(bond?.ytm)} />
        {bond?.ytc !== null && bond?.ytc !== undefined && (
          <span class="invest-small"><NumbersInText text={`к оферте ${percentText(bond.ytc)}`} /></span>
        )}
      </td>
      <td class="end invest-wide"><NumbersInText text={percentText(bond?.coupon_rate)} /></td>
      <td class="invest-wide">
        {bond?.next_coupon
          ? <NumbersInText text={`${dotDate(bond.next_coupon)} · ${money(bond.next_coupon_amount ?? '0', p.currency, { whole: true })}`} />
          : '—'}
      </td>
      <td class="end"><PositionResult position={p} /></td>
    </tr>
  );
}

function PositionResult({ position: p }: { position: PositionRow }) {
  if (p.hold !== null) {
    return (
      <>
        <SignedAmount amount={p.hold.sell_now} currency={p.currency} />
        <span class="invest-small">
          <SignedAmount amount={p.hold.total} currency={p.currency} />
          {p.hold.xirr !== null && <NumbersInText text={` · ${percentText(p.hold.xirr)}`} />}
        </span>
      </>
    );
  }
  if (p.expected_yield !== null) return <SignedAmount amount={p.expected_yield} currency={p.currency} zeroNeutral />;
  return <span class="invest-grey">—</span>;
}
