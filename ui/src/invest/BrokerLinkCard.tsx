// Connecting the broker by a read-only token, loading from it on request and
// disconnecting. The token is read from the field only when it is sent; it never enters
// the page's state.
import { useRef, useState } from 'preact/hooks';
import { api } from '../client/api';
import { errorText } from '../client/errorText';
import { Button, LinkButton } from '../components/Button';
import { Input } from '../components/controls';
import { Dialog } from '../components/Dialog';
import { Field } from '../components/Field';
import { Icon } from '../components/icons';
import { Card } from '../components/layout';
import { Tooltip } from '../components/tooltip';
import { HintLabel } from './HintLabel';

// The broker refuses shorter tokens anyway.
export const tokenMinLength = 20;

export interface BrokerLinkCardProps {
  connected: boolean;
  tokenPlace: string;
  // Why the secret store could not be read; then nothing can be linked or loaded.
  unavailable?: string | null;
  // With the summary of a load, or nothing.
  onChange: (result?: string) => void;
}

// `stored` tells that something was written, so that a later failure still reloads.
type Action = (stored: () => void) => Promise<string | null>;

export function BrokerLinkCard({ connected, tokenPlace, unavailable = null, onChange }: BrokerLinkCardProps) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [asking, setAsking] = useState(false);

  const run = async (action: Action) => {
    let changed = false;
    setBusy(true);
    setError(null);
    try {
      const result = await action(() => void (changed = true));
      onChange(result || undefined);
    } catch (e) {
      setError(errorText(e));
      if (changed) onChange();
    } finally {
      setBusy(false);
    }
  };

  if (unavailable !== null) return <UnavailableCard reason={unavailable} />;
  if (connected) {
    return (
      <Card class="broker-link">
        <div class="broker-link-connected">
          <span class="broker-link-status">
            <Icon name="check" class="broker-link-check" />
            {`Подключено · токен «только чтение» в ${tokenPlace}`}
          </span>
          <span class="broker-link-actions">
            {error !== null && <span class="broker-link-error" role="alert">{error}</span>}
            <Tooltip title="Отключить" text="Удалить токен из хранилища секретов системы. Загруженные данные остаются.">
              <LinkButton disabled={busy} onClick={() => setAsking(true)}>Отключить</LinkButton>
            </Tooltip>
            <Tooltip title="Обновить" text="Загрузить портфель и операции из Т-Инвестиций. Сеть — только по этой кнопке.">
              <Button variant="primary" disabled={busy} onClick={() => void run(() => api.investSync())}>
                <Icon name="refresh" class={busy ? 'spin' : undefined} />
                {busy ? 'Загружаю…' : 'Обновить'}
              </Button>
            </Tooltip>
          </span>
        </div>
        <DisconnectDialog
          open={asking}
          tokenPlace={tokenPlace}
          onOpenChange={setAsking}
          onConfirm={() => void run(async () => (await api.investToken(null), null))}
        />
      </Card>
    );
  }
  return <ConnectForm tokenPlace={tokenPlace} busy={busy} error={error} run={run} onError={setError} />;
}

// Whether a token is stored is unknown: both actions wait until the store can be read.
function UnavailableCard({ reason }: { reason: string }) {
  return (
    <Card class="broker-link broker-link-unavailable">
      <div class="broker-link-connected">
        <span class="broker-link-status">
          <Icon name="circle-alert" class="broker-link-warning" />
          <span class="broker-link-error" role="alert">{reason}</span>
        </span>
        <span class="broker-link-actions">
          <Button variant="primary" disabled>Подключить</Button>
          <Button disabled>
            <Icon name="refresh" />
            Обновить
          </Button>
        </span>
      </div>
    </Card>
  );
}

function ConnectForm({ tokenPlace, busy, error, run, onError }: {
  tokenPlace: string;
  busy: boolean;
  error: string | null;
  run: (action: Action) => Promise<void>;
  onError: (text: string) => void;
}) {
  const field = useRef<HTMLInputElement>(null);
  const [length, setLength] = useState(0);

  const submit = (e: Event) => {
    e.preventDefault();
    const input = field.current;
    if (!input || busy) return;
    const token = input.value.trim();
    if (token.length < tokenMinLength) return;
    input.value = '';
    setLength(0);
    void run(async (stored) => {
      await api.investToken(token);
      stored();
      return api.investSync();
    });
  };
  const openTokens = () => {
    api.openLink('tinvest_tokens').catch((e: unknown) => onError(errorText(e)));
  };

  return (
    <Card class="broker-link">
      <div class="broker-link-body">
        <h3 class="card-title">
          <HintLabel
            label="Подключить Т-Инвестиции"
            title="Токен и сеть"
            hint={`Токен сохранится в ${tokenPlace}, в базу и файлы не попадает. Перестаёт действовать через 3 месяца без использования. Сеть — только когда вы нажимаете «Обновить».`}
          />
        </h3>
        <p class="broker-link-lead">Подключите, чтобы видеть облигации, купоны, доходность и налог по ИИС.</p>
        <ol class="broker-link-steps">
          <li>
            {'Т-Инвестиции → Настройки → «Токены T-Invest API» → создать токен: '}
            <LinkButton disabled={busy} onClick={openTokens}>
              {'открыть страницу токенов '}
              <Icon name="external-link" />
            </LinkButton>
          </li>
          <li>Доступ — «Только для чтения», счета — какие учитывать.</li>
          <li>Вставьте токен сюда.</li>
        </ol>
        <form class="broker-link-form" onSubmit={submit}>
          <Field label="Токен T-Invest">
            <Input
              inputRef={field}
              type="password"
              autoComplete="off"
              spellcheck={false}
              placeholder="t.…"
              onInput={(e) => setLength(e.currentTarget.value.trim().length)}
            />
          </Field>
          <Button type="submit" variant="primary" disabled={busy || length < tokenMinLength}>
            {busy ? 'Подключаю…' : 'Подключить'}
          </Button>
        </form>
        {error !== null && <p class="broker-link-error" role="alert">{error}</p>}
      </div>
    </Card>
  );
}

export function DisconnectDialog({ open, tokenPlace, onOpenChange, onConfirm }: {
  open: boolean;
  tokenPlace: string;
  onOpenChange: (open: boolean) => void;
  onConfirm: () => void;
}) {
  return (
    <Dialog
      open={open}
      onOpenChange={onOpenChange}
      title="Отключить Т-Инвестиции?"
      description={`Сейчас токен хранится в ${tokenPlace}.`}
    >
      <p class="broker-link-dialog-text">
        Токен удалится из хранилища секретов системы; данные портфеля останутся. Вернуть — только новым токеном.
      </p>
      <div class="dialog-actions">
        <Button variant="ghost" data-autofocus onClick={() => onOpenChange(false)}>Оставить</Button>
        <Button
          variant="danger"
          onClick={() => {
            onOpenChange(false);
            onConfirm();
          }}
        >
          Отключить
        </Button>
      </div>
    </Dialog>
  );
}
