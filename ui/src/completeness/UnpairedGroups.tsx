// Own transfers without their other side, grouped by account and probable source: the list,
// the chosen group's figures and its transfers.
import type { TransferGroup } from '../client/records';
import { Button } from '../components/Button';
import { cx } from '../components/cx';
import { Card } from '../components/layout';
import { Tooltip } from '../components/tooltip';
import { dayMonth, rangeLabel } from '../format/days';
import { Money } from '../format/MoneyAmount';
import { fromKopecks } from '../format/money';
import { groupSource, unpricedNote, type ShownGroup } from './completeness';
import { useRovingList } from '../components/rovingList';

export const transferRowId = (id: number): string => `completeness-op-${id}`;

export interface UnpairedGroupsProps {
  groups: ReadonlyArray<TransferGroup>;
  // Each group's figures as shown, in the same order.
  shown: ReadonlyArray<ShownGroup>;
  selected: number;
  onSelect: (index: number) => void;
  selectedOp: number | null;
  onOpen: (group: TransferGroup, op: number) => void;
  onUpload: (group: TransferGroup) => void;
  onUntracked: (group: TransferGroup) => void;
  today: string;
}

export function UnpairedGroups(props: UnpairedGroupsProps) {
  const { groups, shown, selected, onSelect, today } = props;
  const list = useRovingList();
  const group = groups[selected];
  // Side by side when wide enough: the frame's width decides it (completeness.css).
  return (
    <div class="unpaired-frame">
      <div class="unpaired">
        <Card class="unpaired-list">
          <div class="unpaired-groups" ref={list}>
            {groups.map((g, i) => (
              <button
                key={`${g.account}|${g.source}`}
                type="button"
                data-list-item
                class={cx('unpaired-group', i === selected && 'unpaired-group-selected')}
                aria-pressed={i === selected}
                onClick={() => onSelect(i)}
              >
                <span class="unpaired-group-text">
                  <span class="unpaired-group-name">{g.name}</span>
                  <span class="unpaired-group-source">
                    <span class="sensitive">{g.bank ? `банк: ${g.source}` : g.source}</span>
                    {` · ${g.count}`}
                  </span>
                </span>
                <GroupMoney shown={shown[i]!} />
              </button>
            ))}
          </div>
        </Card>
        {group && shown[selected] && <GroupDetail {...props} group={group} figures={shown[selected]!} today={today} />}
      </div>
    </div>
  );
}

const wholeRub = (roubles: bigint) => fromKopecks(roubles * 100n);

// A group's figure in the list: the sum of the two parts shown in its detail.
function GroupMoney({ shown }: { shown: ShownGroup }) {
  const unpriced = [...new Set([...shown.inUnpriced, ...shown.outUnpriced])].sort();
  const note = unpricedNote(unpriced, shown.inPriced || shown.outPriced);
  if (note === 'нет курса') return <span class="unpaired-group-money unpaired-no-rate">{note}</span>;
  return (
    <span class="unpaired-group-money">
      <Money amount={wholeRub(shown.in + shown.out)} whole />
      {note && <span class="unpaired-no-rate">{` ${note}`}</span>}
    </span>
  );
}

// One direction's line of the detail: the whole roubles, or what has no rate.
function SideSum({ label, roubles, unpriced, priced }: { label: string; roubles: bigint; unpriced: string[]; priced: boolean }) {
  if (roubles <= 0n && unpriced.length === 0) return null;
  const note = unpricedNote(unpriced, priced);
  if (note === 'нет курса') return <span>{`${label} `}<b class="unpaired-no-rate">{note}</b></span>;
  return (
    <span>
      {`${label} `}
      <b><Money amount={wholeRub(roubles)} whole /></b>
      {note && <span class="unpaired-no-rate">{` ${note}`}</span>}
    </span>
  );
}

function GroupDetail({ group, figures, selectedOp, onOpen, onUpload, onUntracked, today }: UnpairedGroupsProps & { group: TransferGroup; figures: ShownGroup }) {
  const open = (id: number) => onOpen(group, id);
  const rows = useRovingList();
  return (
    <Card class="unpaired-detail">
      <div class="unpaired-detail-head">
        <h3 class="card-title">
          {`${group.name} · `}
          <span class="sensitive">{groupSource(group)}</span>
        </h3>
        <span class="unpaired-range">{rangeLabel(group.first, group.last, today)}</span>
      </div>
      <div class="unpaired-detail-figures">
        <div class="unpaired-sums">
          <SideSum label="Ушло без пары" roubles={figures.out} unpriced={figures.outUnpriced} priced={figures.outPriced} />
          <SideSum label="Пришло без пары" roubles={figures.in} unpriced={figures.inUnpriced} priced={figures.inPriced} />
        </div>
        <div class="unpaired-actions">
          <Tooltip
            title="Загрузить выписку счёта"
            text={group.bank_id
              ? `Вторая сторона — счёт в банке ${group.source}. Загрузите его выписку за эти дни: переводы найдут пару и перестанут быть «без пары».`
              : 'Загрузите выписку счёта, куда ушли или откуда пришли деньги: переводы найдут пару и перестанут быть «без пары».'}
          >
            <Button size="sm" variant="ghost" icon="upload" onClick={() => onUpload(group)}>Загрузить выписку счёта…</Button>
          </Tooltip>
          <Tooltip
            title="Свой счёт без выписок"
            text="Счёт ваш, но выписки по нему вы не ведёте: переводы останутся своими (не трата и не доход), но перестанут напоминать о второй стороне."
          >
            <Button size="sm" variant="ghost" icon="wallet" onClick={() => onUntracked(group)}>Это мой счёт без выписок…</Button>
          </Tooltip>
        </div>
      </div>
      <table class="unpaired-ops">
        <thead>
          <tr><th>Дата</th><th>Операция</th><th class="unpaired-amount">Сумма</th></tr>
        </thead>
        <tbody ref={rows}>
          {group.ops.map((op) => (
            <tr
              key={op.id}
              data-row-id={transferRowId(op.id)}
              class={cx('unpaired-op', op.id === selectedOp && 'unpaired-op-selected')}
              aria-selected={op.id === selectedOp}
              onClick={() => open(op.id)}
              onKeyDown={(e) => {
                if (e.key !== 'Enter' && e.key !== ' ') return;
                e.preventDefault();
                open(op.id);
              }}
            >
              <td class="unpaired-op-day">{dayMonth(op.date, today)}</td>
              <td class="unpaired-op-text"><span class="sensitive">{op.text}</span></td>
              <td class="unpaired-amount"><Money amount={op.amount} currency={op.currency} sign /></td>
            </tr>
          ))}
        </tbody>
      </table>
    </Card>
  );
}
