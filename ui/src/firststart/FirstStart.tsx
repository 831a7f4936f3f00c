// Where a new user starts: what the program is about, then three steps: the owner's names,
// the first statements and the screens to set up next.
import type { ComponentChildren } from 'preact';
import { useRef } from 'preact/hooks';
import { api, useLoad } from '../client';
import type { AccountRow } from '../client/records';
import { Button } from '../components/Button';
import { Icon } from '../components/icons';
import { StatusDot } from '../components/badges';
import { Card, ErrorBlock, Loading } from '../components/layout';
import { Tooltip } from '../components/tooltip';
import { useNavigation } from '../navigation/navigation';
import { DocumentTable } from '../statements/DocumentTable';
import { PdfImport } from '../statements/PdfImport';
import { OwnerNamesForm } from './OwnerNamesForm';
import { TBankStart } from './TBankStart';
import { useRovingList } from '../components/rovingList';


function Pill({ label, text }: { label: string; text: string }) {
  return (
    <Tooltip title={label} text={text}>
      <span class="first-start-pill" tabIndex={0}>
        <Icon name="check" class="first-start-check" />
        {label}
      </span>
    </Tooltip>
  );
}

export function StepCard({ n, title, done, lead, children }: {
  n: number;
  title: string;
  done: boolean;
  lead?: ComponentChildren;
  children?: ComponentChildren;
}) {
  return (
    <Card class="first-start-step">
      <div class="first-start-step-head">
        {done ? <StatusDot tone="good" label="готово" /> : <span class="first-start-number">{n}</span>}
        <h3 class="card-title">{title}</h3>
      </div>
      {lead !== undefined && <p class="first-start-text">{lead}</p>}
      <div class="first-start-step-body">{children}</div>
    </Card>
  );
}

export function ImportedBanner({ onMore, onDone }: { onMore: () => void; onDone: () => void }) {
  const { navigate } = useNavigation();
  return (
    <div class="imported-banner">
      <Icon name="check" class="imported-banner-icon" />
      <span class="imported-banner-text">Выписка загружена. Добавьте остальные счета — или посмотрите, что получилось.</span>
      <div class="imported-banner-actions">
        <Button variant="primary" size="sm" icon="arrow-up-right" onClick={() => navigate({ page: 'feed' })}>Посмотреть операции</Button>
        <Button size="sm" onClick={onMore}>Загрузить ещё</Button>
        <Button variant="ghost" size="sm" onClick={onDone}>Перейти к обзору</Button>
      </div>
    </div>
  );
}

const nextScreens: ReadonlyArray<{ title: string; text: string; page: 'directory' | 'distribution' | 'invest' }> = [
  { title: 'Справочник', text: 'кто есть кто: работодатель, близкие, арендодатель', page: 'directory' },
  { title: 'Распределение', text: 'куда раскладывать зарплату', page: 'distribution' },
  { title: 'Инвестиции', text: 'портфель Т-Инвестиций по токену «только чтение»', page: 'invest' },
];

// What the overview hands the card it shows a new user.
export interface FirstStartProps {
  accounts: ReadonlyArray<AccountRow>;
  today: string;
  // Something was imported or added: the overview keeps this panel and reloads the books.
  onChanged: () => void;
  // The user asked for the overview.
  onDone: () => void;
}

export function FirstStart({ accounts, today, onChanged, onDone }: FirstStartProps) {
  const { navigate } = useNavigation();
  const next = useRovingList('grid');
  const about = useLoad(() => api.about(), []);
  const directory = useLoad(() => api.directory(), []);
  const owner = directory.data?.parties.find((p) => p.owner);
  const pdf = useRef<HTMLDivElement>(null);

  const more = () => {
    const block = pdf.current;
    if (!block) return;
    block.scrollIntoView({ behavior: 'smooth', block: 'center' });
    block.querySelector<HTMLInputElement>('input[type="file"]')?.click();
  };
  const banner = <ImportedBanner onMore={more} onDone={onDone} />;

  return (
    <div class="first-start">
      <Card class="first-start-intro">
        <h2 class="first-start-title">Начало работы</h2>
        <p class="first-start-text">Все ваши банки в одном окне — по их выпискам.</p>
        <div class="first-start-pills">
          <Pill
            label="Пароли от банков не хранит"
            text="Пароли и коды банков Корвелин не получает и не хранит, без вас в банк не заходит. Выписки вы заказываете сами; в Т-Банк вы входите в окне банка, а программа только заказывает там справку с операциями."
          />
          <Pill label="Сверка с банком до копейки" text="Каждая выписка сверяется с итогами и остатками банка. Не сошлась — не загружается; если сверить нечем — загружается, не сверено — отмечено." />
          <Pill
            label="Данные только на этом компьютере"
            text={`База и выписки — в папке ${about.data?.data_dir ?? 'данных'}. Аккаунтов и облака нет.`}
          />
          <Pill label="Агенту — только обезличенное" text="ИИ-агент подключается по желанию и видит операции без имён, номеров счетов и телефонов." />
        </div>
      </Card>

      <StepCard n={1} title="Ваше имя в выписках" done={(owner?.aliases.length ?? 0) > 0}>
        <ErrorBlock error={directory.error} />
        {owner ? <OwnerNamesForm owner={owner} onSaved={directory.reload} /> : directory.error ? null : <Loading />}
      </StepCard>

      <StepCard
        n={2}
        title="Загрузите выписки"
        done={accounts.length > 0}
        lead={<><b>По каждому счёту, с начала года</b>{' — чем длиннее период, тем полнее картина.'}</>}
      >
        <div class="first-start-bank">
          <div class="first-start-bank-head">
            {'Т-Банк — автоматически '}
            <span class="first-start-dim">· счета и выписки найдутся сами</span>
          </div>
          <TBankStart today={today} onChanged={onChanged} banner={banner} />
        </div>
        <div class="first-start-divider"><span>или выписки: PDF девяти банков; CSV, XLSX, OFX и 1С любого банка</span></div>
        <div ref={pdf}>
          <PdfImport accounts={accounts} onImported={onChanged} next={banner} />
        </div>
        <DocumentTable />
      </StepCard>

      <StepCard n={3} title="Потом настройте" done={false}>
        <ul class="first-start-next" ref={next}>
          {nextScreens.map((s) => (
            <li key={s.page}>
              <span><b>{s.title}</b>{` — ${s.text}`}</span>
              <Button size="sm" variant="ghost" onClick={() => navigate({ page: s.page })}>Открыть</Button>
            </li>
          ))}
        </ul>
      </StepCard>
    </div>
  );
}
