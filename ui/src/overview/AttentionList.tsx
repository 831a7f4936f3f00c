// What needs the user's attention, one line per kind of warning.
import { Fragment, type ComponentChildren } from 'preact';
import { useState } from 'preact/hooks';
import { useBooks } from '../client/books';
import type { OverviewWarning } from '../client/records';
import { Button, LinkButton } from '../components/Button';
import { cx } from '../components/cx';
import { Icon } from '../components/icons';
import { Card, CardHeader } from '../components/layout';
import { Tooltip } from '../components/tooltip';
import { periodCaption, dayMonth, rangeLabel } from '../format/days';
import { NumbersInText } from '../format/NumbersInText';
import { useNavigation } from '../navigation/navigation';
import { attentionLines, byAccount, foldLines, type AttentionLine } from './attention';
import { useRovingList } from '../components/rovingList';

const gapHintTail = '. Откроет пропуск в «Полноте данных» — там же, как получить выписку.';

function AccountLink({ warning, hint, onOpen }: { warning: OverviewWarning; hint: string; onOpen: () => void }) {
  const { account } = useBooks();
  const id = warning.account;
  const name = id === null ? '' : account(id)?.name ?? id;
  return (
    <Tooltip text={hint}>
      <LinkButton class="sensitive" onClick={onOpen}>{name}</LinkButton>
    </Tooltip>
  );
}

function joined(items: ComponentChildren[]) {
  return items.map((item, i) => <Fragment key={i}>{i > 0 && ', '}{item}</Fragment>);
}

function LineBody({ line }: { line: AttentionLine }) {
  const { navigate } = useNavigation();
  const books = useBooks();
  const openAccount = (w: OverviewWarning) => () => {
    if (w.account !== null) navigate({ page: 'account', id: w.account });
  };
  const toDirectory = <Button size="sm" variant="ghost" onClick={() => navigate({ page: 'directory' })}>В справочник</Button>;

  switch (line.kind) {
    case 'no_balance':
    case 'snapshot':
    case 'stale':
      return (
        <span class="attention-text">
          {`${line.title}: `}
          {joined(byAccount(line.warnings).map(({ first, count, texts }) => (
            <>
              <AccountLink warning={first} hint={texts.join('; ')} onOpen={openAccount(first)} />
              {count > 1 && <span class="num">{` · ${count}`}</span>}
            </>
          )))}
        </span>
      );
    case 'gap':
      return (
        <span class="attention-text">
          {`${line.title}: `}
          {joined(line.warnings.map((w) => {
            const { account, from, to } = w;
            const open = () => {
              if (account !== null && from !== undefined && to !== undefined) {
                navigate({ page: 'completeness', gap: { account, from, to } });
              }
            };
            return (
              <>
                <AccountLink warning={w} hint={`${w.text}${gapHintTail}`} onOpen={open} />
                {from !== undefined && to !== undefined && <span class="num">{` ${rangeLabel(from, to, books.today)}`}</span>}
              </>
            );
          }))}
        </span>
      );
    case 'no_rate':
      return <span class="attention-text"><NumbersInText text={line.warnings[0]!.text} /></span>;
    case 'label_conflict':
    case 'proposals':
      return (
        <>
          <span class="attention-text"><NumbersInText text={line.warnings.map((w) => w.text).join(' ')} /></span>
          {toDirectory}
        </>
      );
    case 'unmatched': {
      const period = books.overview?.period;
      const total = books.overview?.unmatched_total ?? null;
      return (
        <>
          <span class="attention-text">
            {`Свои переводы без второй стороны ${periodCaption(books.period, books.today)}: `}
            <span class="num">{period?.unmatched ?? 0}</span>
            {total && <>{` · с ${dayMonth(total.since, books.today)}: `}<span class="num">{total.count}</span></>}
            <span class="attention-dim"> — не хватает выписок другого счёта</span>
          </span>
          <Button size="sm" variant="ghost" onClick={() => navigate({ page: 'completeness' })}>Полнота данных</Button>
        </>
      );
    }
  }
}

export function AttentionList({ warnings }: { warnings: ReadonlyArray<OverviewWarning> }) {
  const [open, setOpen] = useState(false);
  const items = useRovingList('grid');
  const lines = attentionLines(warnings);
  if (lines.length === 0) return null;
  const { shown, hidden } = foldLines(lines, open);
  const toggle = open || hidden > 0
    ? <Button size="sm" variant="ghost" onClick={() => setOpen(!open)}>{open ? 'Свернуть' : `Ещё ${hidden}`}</Button>
    : undefined;
  return (
    <Card class="attention-card">
      <CardHeader title={`Требует внимания · ${lines.length}`} right={toggle} />
      <ul class="attention-lines" ref={items}>
        {shown.map((line) => (
          <li key={line.kind} class="attention-line" data-kind={line.kind}>
            <Icon name={line.icon} size={16} class={cx('attention-icon', line.critical ? 'attention-critical' : 'attention-warning')} />
            <div class="attention-body"><LineBody line={line} /></div>
          </li>
        ))}
      </ul>
    </Card>
  );
}
