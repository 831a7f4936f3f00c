// The owner's names and phone as banks print them in transfers to oneself.
import { useState } from 'preact/hooks';
import { api, errorText } from '../client';
import type { DirectoryParty } from '../client/records';
import { Button } from '../components/Button';
import { Input } from '../components/controls';
import { Field } from '../components/Field';
import { Hint } from '../components/tooltip';
import { OwnerAliasChip } from './OwnerAliasChip';
import { candidates, phonePattern, phoneRefusal } from './patterns';

export interface OwnerNamesFormProps {
  owner: DirectoryParty;
  onSaved: () => void;
}

const optional = (label: string) => (
  <>
    {`${label} `}
    <span class="first-start-dim">— по желанию</span>
  </>
);

export function OwnerNamesForm({ owner, onSaved }: OwnerNamesFormProps) {
  const [name, setName] = useState('');
  const [latin, setLatin] = useState('');
  const [phone, setPhone] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<unknown>(null);
  const known = owner.aliases.map((a) => a.pattern);
  const toAdd = candidates(name, latin, phone, known);

  const add = (pattern: string) => api.editRegistry({ op: 'add_alias', party: owner.id, pattern });
  const remove = (id: number) => api.editRegistry({ op: 'delete_alias', id });

  const submit = async () => {
    if (busy || toAdd.length === 0) return;
    if (phone.trim() !== '' && phonePattern(phone) === undefined) {
      setError(new Error(phoneRefusal));
      return;
    }
    setBusy(true);
    setError(null);
    try {
      for (const pattern of toAdd) await add(pattern);
      setName('');
      setLatin('');
      setPhone('');
    } catch (e) {
      // What was stored before the failure stays; the reload shows it and a retry skips it.
      setError(e);
    } finally {
      setBusy(false);
      onSaved();
    }
  };

  return (
    <div class="owner-names">
      <p class="first-start-text">
        {'По нему Корвелин отличит '}
        <b>ваши переводы между своими счетами</b>
        {' от переводов другим людям.'}
        <Hint
          title="Зачем имя и телефон"
          text="Банк пишет ваше имя и телефон в переводах самому себе — так Корвелин узнаёт их среди операций."
        />
      </p>
      {owner.aliases.length > 0 && (
        <div class="owner-chips">
          {owner.aliases.map((a) => (
            <OwnerAliasChip
              key={a.id}
              alias={a}
              onReplace={async (pattern) => {
                if (!known.includes(pattern)) await add(pattern);
                await remove(a.id);
                onSaved();
              }}
              onDelete={async () => {
                await remove(a.id);
                onSaved();
              }}
            />
          ))}
        </div>
      )}
      <form
        class="owner-form"
        onSubmit={(e) => {
          e.preventDefault();
          void submit();
        }}
      >
        <div class="owner-fields">
          <Field label="Имя, как в выписке">
            <Input class="owner-name" value={name} placeholder="Иванов Иван Иванович" onInput={(e) => setName(e.currentTarget.value)} />
          </Field>
          <Field label={optional('Латиницей, как на карте')}>
            <Input class="owner-latin" value={latin} placeholder="IVAN IVANOV" onInput={(e) => setLatin(e.currentTarget.value)} />
          </Field>
          <Field label={optional('Телефон для СБП')}>
            <Input
              class="owner-phone"
              value={phone}
              type="tel"
              inputMode="tel"
              placeholder="+7 900 123-45-67"
              onInput={(e) => setPhone(e.currentTarget.value)}
            />
          </Field>
          <Button type="submit" variant="primary" class="owner-submit" disabled={busy || toAdd.length === 0}>
            {owner.aliases.length > 0 ? 'Добавить' : 'Сохранить'}
          </Button>
        </div>
        {error !== null && <p class="owner-error">{errorText(error)}</p>}
        <p class="first-start-dim owner-note">
          {`Хранится только на этом компьютере. ИИ-агент вместо имени и телефона видит метку «${owner.label}».`}
        </p>
      </form>
    </div>
  );
}
