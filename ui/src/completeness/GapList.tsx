// Days between an account's statements that no statement covers, with how to fill them.
import { useEffect, useRef, useState } from 'preact/hooks';
import type { AccountRow, CoverageGap, SupportedBank } from '../client/records';
import { Button, LinkButton } from '../components/Button';
import { cx } from '../components/cx';
import { Card, CardHeader } from '../components/layout';
import { Hint } from '../components/tooltip';
import { rangeLabel } from '../format/days';
import { GapRunText } from '../bank/GapRunText';
import type { GapFetch } from '../bank/useGapFetch';
import { Tooltip } from '../components/tooltip';
import { gapAsk, gapKey } from './completeness';
import { useRovingList } from '../components/rovingList';

export interface GapListProps {
  gaps: ReadonlyArray<CoverageGap>;
  focused: ReadonlyArray<CoverageGap>;
  today: string;
  account: (id: string) => AccountRow | undefined;
  bank: (id: string | null | undefined) => SupportedBank | undefined;
  onAccount: (id: string) => void;
  onStatements: (bank: string | undefined) => void;
  fetcher: GapFetch;
}

export function GapList({ gaps, focused, today, account, bank, onAccount, onStatements, fetcher }: GapListProps) {
  const focusKeys = new Set(focused.map(gapKey));
  const firstKey = focused[0] ? gapKey(focused[0]) : null;
  const [open, setOpen] = useState<string | null>(firstKey);
  const first = useRef<HTMLLIElement | null>(null);
  const lines = useRovingList('grid');
  useEffect(() => first.current?.scrollIntoView({ block: 'center' }), []);

  return (
    <Card class="gap-list">
      <CardHeader
        title={
          <>
            Пропуски между выписками
            <Hint
              title="Пропуск"
              text="Дни, за которые у счёта нет загруженной выписки: операции этих дней не учтены. Счёт открывает его страницу."
            />
          </>
        }
      />
      {gaps.length === 0 ? (
        <p class="gap-none">Нет: у каждого счёта выписки идут без разрывов.</p>
      ) : (
        <ul class="gap-lines" ref={lines}>
          {gaps.map((gap) => {
            const key = gapKey(gap);
            const highlighted = focusKeys.has(key);
            const row = account(gap.account);
            const ask = gapAsk(bank(row?.bank), row?.bank_name);
            const range = rangeLabel(gap.from, gap.to, today);
            const source = fetcher.bankOf(gap.account);
            const run = fetcher.runs.get(key);
            return (
              <li
                key={key}
                ref={key === firstKey ? first : undefined}
                class={cx('gap-line', highlighted && 'gap-line-focused')}
              >
                <div class="gap-line-main">
                  <LinkButton onClick={() => onAccount(gap.account)}>{gap.name}</LinkButton>
                  <span class="gap-range">{range}</span>
                  {source ? (
                    <Tooltip
                      title={`${source.title}: выписка за пропуск`}
                      text="Закажет справку за дни пропуска в окне банка (вход — на сайте банка, пароль Корвелин не получает) и загрузит её со сверкой."
                    >
                      <Button
                        size="sm"
                        class="gap-action"
                        disabled={run?.kind === 'busy' || run?.kind === 'login'}
                        onClick={() => fetcher.start(gap)}
                      >
                        Получить выписку
                      </Button>
                    </Tooltip>
                  ) : (
                    <Button size="sm" variant="ghost" class="gap-action" aria-expanded={open === key} onClick={() => setOpen(open === key ? null : key)}>
                      Как получить выписку
                    </Button>
                  )}
                </div>
                {source && <GapRunText run={run} />}
                {!source && open === key && (
                  <p class="gap-how">
                    {`${ask.bank}: закажите ${ask.document} — за ${range} и загрузите PDF в `}
                    <LinkButton onClick={() => onStatements(row?.bank)}>«Выписках»</LinkButton>.
                  </p>
                )}
              </li>
            );
          })}
        </ul>
      )}
    </Card>
  );
}
