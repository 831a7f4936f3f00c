// One security of the portfolio in the side panel. A bond's own card is asked for once per
// panel: it depends on the security alone, not on the books.
import type { ComponentChildren } from 'preact';
import { useMemo } from 'preact/hooks';
import { TipNote, TipTitle } from '../analytics/TipLines';
import { LineChart, type LinePoint } from '../charts/LineChart';
import { api } from '../client/api';
import type { BondCard, BondMetrics, HoldOutcome, PositionRow, PricePoint } from '../client/records';
import { useLoad } from '../client/useLoad';
import { Badge } from '../components/badges';
import { ErrorBlock, Loading } from '../components/layout';
import { PanelRow } from '../components/list';
import { SidePanel } from '../components/SidePanel';
import { Hint } from '../components/tooltip';
import { dotDate } from '../format/days';
import { money } from '../format/money';
import { Money } from '../format/MoneyAmount';
import { NumbersInText } from '../format/NumbersInText';
import { NBSP } from '../format/names';
import { axisNumber, groupedCount } from '../format/numbers';
import { aboveCost, durationText, opKindLabel, pathCaption, pathDayLabel, quantityText } from './bondText';
import { kindLabel, percentText, riskTone } from './investText';
import { SignedAmount } from './SignedAmount';

export interface BondPanelProps {
  position: PositionRow;
  onClose: () => void;
}

const Figure = ({ children }: { children: string }) => <span class="num">{children}</span>;

function Head({ position }: { position: PositionRow }) {
  return (
    <div class="bond-panel-head">
      <div class="bond-panel-name">{position.name}</div>
      <div class="bond-panel-sub">
        {position.ticker !== '' && `${position.ticker} · `}
        <Figure>{quantityText(position.quantity)}</Figure>
        {' шт. · '}
        <Money amount={position.value} currency={position.currency} />
      </div>
    </div>
  );
}

function BondRows({ position, bond }: { position: PositionRow; bond: BondMetrics }) {
  const currency = position.currency;
  return (
    <>
      <PanelRow
        label="К погашению"
        hint="Годовая доходность будущих платежей от цены с НКД; «к оферте» — если остаток номинала выкупят по номиналу в день оферты."
      >
        <Figure>{percentText(bond.ytm, 2)}</Figure>
        {bond.ytc !== null && <>{' · к оферте '}<Figure>{percentText(bond.ytc, 2)}</Figure></>}
      </PanelRow>
      <PanelRow label="Купон" hint="Годовой купон от номинала; текущая — годовой купон к цене.">
        <Figure>{percentText(bond.coupon_rate, 2)}</Figure>
        {' от номинала · текущая '}
        <Figure>{percentText(bond.current_yield, 2)}</Figure>
        {bond.floating && ' · плавающий'}
      </PanelRow>
      <PanelRow label="Дюрация" hint="Средний срок возврата денег по Маколею, в годах.">
        <Figure>{durationText(bond.duration)}</Figure>
      </PanelRow>
      <PanelRow label="Купоны за год">
        <Money amount={bond.coupons_year} currency={currency} />
      </PanelRow>
      <PanelRow label="До погашения" hint="Всё, что придёт (купоны и номинал), минус текущая стоимость.">
        <Money amount={bond.potential} currency={currency} sign />
        {' · после '}
        <Figure>{`13${NBSP}%`}</Figure>
        {' '}
        <Money amount={bond.potential_net} currency={currency} sign />
      </PanelRow>
      <PanelRow label="Погашение">
        {position.maturity === null ? '—' : <Figure>{dotDate(position.maturity)}</Figure>}
        {bond.call_date !== null && <>{' · оферта '}<Figure>{dotDate(bond.call_date)}</Figure></>}
        {bond.amortization && ' · с амортизацией'}
      </PanelRow>
      <PanelRow label="Рейтинг">{bond.rating === '' ? '—' : bond.rating}</PanelRow>
      <PanelRow label="Риск">{bond.risk === '' ? '—' : <Badge tone={riskTone(bond.risk)}>{bond.risk}</Badge>}</PanelRow>
    </>
  );
}

function PriceRow({ position }: { position: PositionRow }) {
  const currency = position.currency;
  return (
    <PanelRow label="Цена">
      {position.price === null ? '—' : <Money amount={position.price} currency={currency} />}
      {position.nkd !== null && <>{' + НКД '}<Money amount={position.nkd} currency={currency} /></>}
      {position.average !== null && <>{' · средняя покупки '}<Money amount={position.average} currency={currency} /></>}
    </PanelRow>
  );
}

function Heading({ title, hint }: { title: string; hint?: string }) {
  return (
    <div class="bond-panel-heading">
      {title}
      {hint !== undefined && <Hint title={title} text={hint} />}
    </div>
  );
}

function Line({ children, amount }: { children: ComponentChildren; amount: ComponentChildren }) {
  return (
    <div class="bond-panel-line">
      <span class="bond-panel-line-text">{children}</span>
      <span class="bond-panel-line-amount">{amount}</span>
    </div>
  );
}

function HoldRows({ hold, currency }: { hold: HoldOutcome; currency: string }) {
  return (
    <>
      <Heading
        title="Продать сейчас или держать"
        hint="Продать сейчас — стоимость + полученные купоны − уплачено. Держать — полученное + купоны и номинал по графику − уплачено; годовых — от своей цены покупки. При дефолте не вернётся уплаченное минус полученное."
      />
      <PanelRow label="Уплачено">
        <Money amount={hold.paid} currency={currency} />
        {' · получено '}
        <Money amount={hold.received} currency={currency} />
      </PanelRow>
      <PanelRow label="Продать сейчас">
        <SignedAmount amount={hold.sell_now} currency={currency} />
      </PanelRow>
      <PanelRow label="Держать">
        <SignedAmount amount={hold.total} currency={currency} />
        {hold.xirr !== null && <>{' · '}<Figure>{percentText(hold.xirr)}</Figure>{' годовых от цены покупки'}</>}
      </PanelRow>
      <PanelRow label="При дефолте">
        {'не вернётся до '}
        <Money amount={hold.at_risk} currency={currency} />
      </PanelRow>
    </>
  );
}

interface PathPoint extends LinePoint {
  at: PricePoint;
}

export interface PricePathChartProps {
  path: ReadonlyArray<PricePoint>;
  cost: string | null;
  currency: string;
}

// The position's clean value by day until maturity, against what it cost.
export function PricePathChart({ path, cost, currency }: PricePathChartProps) {
  const points = useMemo<PathPoint[]>(() => path.map((at) => ({ value: Number(at.value), at })), [path]);
  return (
    <div class="bond-panel-chart">
      <LineChart
        label="Путь цены облигации к номиналу по дням"
        points={points}
        height={150}
        xLabel={(_p, i) => pathDayLabel(path, i)}
        tickLabel={axisNumber}
        tip={({ at }) => (
          <>
            <TipTitle>{dotDate(at.day)}</TipTitle>
            <div class="num">{money(at.value, currency, { whole: true })}</div>
            {cost !== null && (
              <TipNote>
                {'к цене покупки '}
                <Figure>{money(aboveCost(at.value, cost), currency, { whole: true, sign: true })}</Figure>
              </TipNote>
            )}
          </>
        )}
      />
      <div class="bond-panel-caption">
        <NumbersInText text={pathCaption(path, cost, currency)} />
        <Hint
          title="Путь цены к номиналу"
          text="Чистая стоимость позиции (без НКД), если доходность останется нынешней; к погашению — номинал."
        />
      </div>
    </div>
  );
}

function CardRows({ card, currency }: { card: BondCard; currency: string }) {
  return (
    <>
      {card.hold !== null && <HoldRows hold={card.hold} currency={currency} />}
      {card.path.length > 1 && <PricePathChart path={card.path} cost={card.cost_clean} currency={currency} />}
      {card.nominal !== null && (
        <PanelRow label="Номинал">
          <Money amount={card.nominal} currency={currency} />
          {' · купонов в год '}
          <Figure>{String(card.coupons_per_year)}</Figure>
        </PanelRow>
      )}
      <PanelRow label="Получено">
        {'купонов '}
        <Money amount={card.coupons_received} currency={currency} />
      </PanelRow>
      <Heading title="Будущие платежи" />
      {card.flows.length === 0 && <Line amount={null}><span class="bond-panel-grey">—</span></Line>}
      {card.flows.map((f, i) => (
        <Line key={i} amount={<Money amount={f.amount} currency={currency} />}>
          <Figure>{dotDate(f.date)}</Figure>
          {` · ${f.kind}`}
          {f.estimated && <span class="bond-panel-grey">{' (оценка)'}</span>}
        </Line>
      ))}
      {card.trades.length > 0 && (
        <>
          <Heading title="Операции" />
          {card.trades.map((t, i) => (
            <Line key={i} amount={<Money amount={t.payment} currency={currency} sign />}>
              <Figure>{dotDate(t.day)}</Figure>
              {` · ${opKindLabel(t.kind)}`}
              {t.quantity > 0 && <>{' · '}<Figure>{groupedCount(t.quantity)}</Figure>{' шт.'}</>}
              {t.price !== null && <>{' по '}<Money amount={t.price} currency={currency} /></>}
            </Line>
          ))}
        </>
      )}
    </>
  );
}

function BondCardRows({ uid, currency }: { uid: string; currency: string }) {
  const load = useLoad(() => api.investBond(uid), [uid]);
  if (load.data !== undefined) return <CardRows card={load.data} currency={currency} />;
  if (load.error !== null && !load.loading) return <div class="bond-panel-error"><ErrorBlock error={load.error} /></div>;
  return <div class="bond-panel-loading"><Loading /></div>;
}

export function BondPanel({ position, onClose }: BondPanelProps) {
  return (
    <SidePanel
      badge={<Badge tone="neutral">{kindLabel(position.kind)}</Badge>}
      onClose={onClose}
      header={<Head position={position} />}
    >
      {position.bond !== null && <BondRows position={position} bond={position.bond} />}
      <PriceRow position={position} />
      {position.bond !== null && <BondCardRows uid={position.uid} currency={position.currency} />}
    </SidePanel>
  );
}
