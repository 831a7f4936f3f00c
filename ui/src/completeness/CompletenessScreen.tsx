// What the data lack: own transfers without their other side, accounts kept without
// statements and the gaps between statements.
import { useMemo, useState } from 'preact/hooks';
import { api, useBooks, useLoad } from '../client';
import type { OpRow, TransferGroup } from '../client/records';
import { OperationCard } from '../card/OperationCard';
import { Button } from '../components/Button';
import { AutoGrid, Card, EmptyState, ErrorBlock, KeyFigure, Loading, Page, PageHeader } from '../components/layout';
import { focusRow } from '../components/list';
import { Hint } from '../components/tooltip';
import { dayMonth } from '../format/days';
import { Money } from '../format/MoneyAmount';
import { useNavigation, type GapChoice } from '../navigation/navigation';
import { useBankLookup } from '../statements/catalogue';
import { useGapFetch } from '../bank/useGapFetch';
import { focusedGaps, keptIndex, shownGroups } from './completeness';
import { GapList } from './GapList';
import { transferRowId, UnpairedGroups } from './UnpairedGroups';
import { UntrackedDialog } from './UntrackedDialog';
import { UntrackedSummaryCard } from './UntrackedSummaryCard';

// One day of one account; far more than a day ever holds.
const DAY_LIMIT = 1000;

export const notFoundText = 'операция не найдена — данные изменились, обновите раздел';

export function CompletenessScreen({ gap }: { gap?: GapChoice }) {
  const books = useBooks();
  const { navigate } = useNavigation();
  const load = useLoad(() => api.completeness(), [books.version]);
  const bank = useBankLookup();
  const fetcher = useGapFetch(books.changed);
  const [group, setGroup] = useState(0);
  const [selected, setSelected] = useState<OpRow | null>(null);
  const [failure, setFailure] = useState<unknown>(null);
  const [marking, setMarking] = useState<TransferGroup | null>(null);
  const data = load.data;
  const focused = useMemo(() => (data ? focusedGaps(data.gaps, gap) : []), [data, gap]);
  const shown = useMemo(() => (data ? shownGroups(data) : []), [data]);

  const openTransfer = async (g: TransferGroup, id: number) => {
    setFailure(null);
    const date = g.ops.find((o) => o.id === id)?.date;
    if (date === undefined) return;
    try {
      const page = await api.operations({ start: date, end: date, account: g.account, limit: DAY_LIMIT });
      const op = page.items.find((o) => o.id === id);
      if (op) setSelected(op);
      else setFailure(new Error(notFoundText));
    } catch (e) {
      setFailure(e);
    }
  };
  const close = () => {
    if (!selected) return;
    const row = selected.id;
    setSelected(null);
    focusRow(transferRowId(row));
  };
  const openParty = async (label: string) => {
    try {
      const directory = await api.directory();
      const party = directory.parties.find((p) => p.label === label);
      navigate(party ? { page: 'directory', party: String(party.id) } : { page: 'directory' });
    } catch (e) {
      setFailure(e);
    }
  };

  let body;
  if (!data || !books.overview) {
    body = load.error ? null : <Loading />;
  } else if (books.overview.accounts.length === 0) {
    body = (
      <EmptyState
        title="Здесь будет видно, каких данных не хватает"
        text="Загрузите выписки — появятся переводы без пары и пропуски между выписками."
        action={<Button variant="primary" onClick={() => navigate({ page: 'overview' })}>Начало работы</Button>}
      />
    );
  } else {
    const shownGroup = keptIndex(group, data.groups.length);
    // The program lists them over all time; the overview's statements are its period's only.
    const unchecked = data.unchecked.length;
    body = (
      <div class="completeness">
        <Card class="completeness-figures">
          <AutoGrid>
            <KeyFigure
              label={
                <>
                  Переводов без пары
                  <Hint
                    title="Перевод без пары"
                    text="Свой перевод, у которого не нашлась вторая сторона: счёт, куда ушли или откуда пришли деньги, в Корвелин не загружен (вклад, карта другого банка) или его выписки за эти дни нет. Пока её нет, капитал занижен на ушедшее и завышен на пришедшее; траты и доходы это не искажает. Здесь — за всё время данных; на Обзоре — за выбранный период."
                  />
                </>
              }
              note={`с начала данных, ${dayMonth(data.start, books.today)}`}
            >
              {data.count}
            </KeyFigure>
            <KeyFigure label="Ушло без пары" note="вторая сторона не найдена"><Money amount={data.out_rub} whole /></KeyFigure>
            <KeyFigure label="Пришло без пары" note="вторая сторона не найдена"><Money amount={data.in_rub} whole /></KeyFigure>
            {unchecked > 0 && (
              <KeyFigure
                label={
                  <>
                    Выписок не сверено
                    <Hint
                      title="Не сверено"
                      text="Выписки, которые нечем было сверить: в файле нет итогов и остатков. Их операции учтены, но остатки по ним могут быть неверны. Отметка «не сверено» у выписки в разделе «Выписки» или на странице счёта — введите остатки из приложения банка."
                    />
                  </>
                }
                note="введите остатки из приложения банка"
              >
                <button type="button" class="completeness-unchecked" onClick={() => navigate({ page: 'statements' })}>{unchecked}</button>
              </KeyFigure>
            )}
          </AutoGrid>
        </Card>
        {data.untracked.count > 0 && <UntrackedSummaryCard untracked={data.untracked} onAccount={(l) => void openParty(l)} />}
        {data.missing_rates.length > 0 && (
          <p class="completeness-rates">{`Нет курса ЦБ: ${data.missing_rates.join(', ')} — эти переводы в рублёвые суммы не вошли.`}</p>
        )}
        {data.groups.length > 0 ? (
          <UnpairedGroups
            groups={data.groups}
            shown={shown}
            selected={shownGroup}
            onSelect={setGroup}
            selectedOp={selected?.id ?? null}
            onOpen={(g, id) => void openTransfer(g, id)}
            onUpload={(g) => navigate(g.bank_id ? { page: 'statements', bank: g.bank_id } : { page: 'statements' })}
            onUntracked={setMarking}
            today={books.today}
          />
        ) : (
          <Card class="completeness-clear"><p class="completeness-none">У всех своих переводов есть вторая сторона</p></Card>
        )}
        <GapList
          gaps={data.gaps}
          focused={focused}
          today={books.today}
          account={books.account}
          bank={bank}
          onAccount={(id) => navigate({ page: 'account', id })}
          onStatements={(b) => navigate(b ? { page: 'statements', bank: b } : { page: 'statements' })}
          fetcher={fetcher}
        />
      </div>
    );
  }

  return (
    <div class="completeness-screen">
      <Page>
        <PageHeader title="Полнота данных" subtitle="переводы без второй стороны и пропуски между выписками" />
        <ErrorBlock error={load.error ?? failure} />
        {body}
      </Page>
      {selected && (
        <OperationCard
          key={selected.id}
          op={selected}
          today={books.today}
          onClose={close}
          onAccount={(other) => navigate({ page: 'account', id: other })}
        />
      )}
      <UntrackedDialog group={marking} onClose={() => setMarking(null)} onSaved={books.changed} />
    </div>
  );
}
