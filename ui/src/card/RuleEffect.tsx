// What a category rule would change, from the backend's preview.
import type { RulePreview } from '../client/records';
import { cx } from '../components/cx';
import { titleWhenCut } from '../components/cutText';
import { Hint } from '../components/tooltip';
import { dotDate } from '../format/days';
import { Money } from '../format/MoneyAmount';
import { groupedCount } from '../format/numbers';
import { opsCount } from '../format/numbers';

export const ruleLimitsHint =
  'Категория выбирается по порядку: ручной выбор у операции → категория стороны (Работодатель → «Зарплата») → правило. Поэтому правило не меняет операции с ручным выбором и со стороной, у которой своя категория, а также операции другого направления: правило траты не трогает поступления.';

export function effectHeadline(affected: number): string {
  return affected > 0 ? `Сменит категорию у ${opsCount(affected)}` : 'Ничего не изменит';
}

export function manualLine(manual: number): string {
  return `Ещё у ${opsCount(manual)} категория выбрана вручную — правило их не изменит: ручной выбор важнее правила.`;
}

export interface RuleEffectProps {
  preview: RulePreview;
  // The category the operations would get.
  category: string;
  // About a rule: the first line explains what a rule leaves alone.
  rule?: boolean;
  stale?: boolean;
}

export function RuleEffect({ preview, category, rule = false, stale = false }: RuleEffectProps) {
  const more = preview.affected - preview.changes.length;
  return (
    <div class={cx('rule-effect', stale && 'rule-effect-stale')} aria-busy={stale}>
      <div class="rule-effect-head">
        {effectHeadline(preview.affected)}
        {rule && <Hint title="Что правило не меняет" text={ruleLimitsHint} />}
      </div>
      {preview.changes.length > 0 && (
        <ul class="rule-changes">
          {preview.changes.map((c, i) => (
            <li key={i} class="rule-change">
              <span class="rule-change-date num">{dotDate(c.date)}</span>
              <span class="rule-change-main">
                <span class="rule-change-text" onMouseEnter={titleWhenCut}>
                  <span class="sensitive">{c.description}</span>
                  <span class="rule-dim">{` · ${c.account_name}`}</span>
                </span>
                <span class="rule-change-move">
                  {/* A party's label where the operation is counted by its party. */}
                  <span class="rule-dim sensitive">{c.from}</span>
                  {' → '}
                  <span>{category}</span>
                </span>
              </span>
              <Money amount={c.amount} currency={c.currency} sign class="rule-change-amount" />
            </li>
          ))}
          {more > 0 && <li class="rule-change rule-change-more">{`и ещё ${groupedCount(more)}`}</li>}
        </ul>
      )}
      {preview.changes.length === 0 && more > 0 && <div class="rule-change-more">{`и ещё ${groupedCount(more)}`}</div>}
      {preview.manual > 0 && <p class="rule-effect-manual">{manualLine(preview.manual)}</p>}
    </div>
  );
}
