import type { ComponentChildren } from 'preact';
import { useState } from 'preact/hooks';
import type { CategoryEntry, Edit } from '../client/records';
import { Badge } from '../components/badges';
import { ConfirmButton } from '../components/ConfirmButton';
import { Input, Select } from '../components/controls';
import { InlineEdit } from '../components/InlineEdit';
import { Hint, Tooltip } from '../components/tooltip';
import { categoryKindHints, categoryKindLabels, categoryKinds, OWN_CODE, RULE_HELP, type CategoryKind } from '../card/categories';
import { AddForm } from './AddForm';
import { AliasChips } from './AliasChips';
import { ofName, quoted, sentence } from './text';
import { Count, CountOf } from '../format/Count';
import { nouns } from '../format/numbers';
import type { SendEdit } from './useDirectory';
import { Roving } from '../components/rovingList';

type Run = (edit: Edit, detail?: string) => void;

const kindOf = (kind: string): CategoryKind => (categoryKinds as ReadonlyArray<string>).includes(kind) ? (kind as CategoryKind) : 'spending';

export function KindSelect({ value, onChange, disabled }: { value: string; onChange: (kind: CategoryKind) => void; disabled?: boolean }) {
  return (
    <Select
      class="directory-kind"
      aria-label="Вид категории"
      title={categoryKindHints[kindOf(value)]}
      value={value}
      disabled={disabled}
      onChange={(e) => onChange(kindOf(e.currentTarget.value))}
    >
      {categoryKinds.map((k) => <option key={k} value={k}>{categoryKindLabels[k]}</option>)}
    </Select>
  );
}

export function CategoriesTab({ categories, edit, run }: { categories: ReadonlyArray<CategoryEntry>; edit: SendEdit; run: Run }) {
  return (
    <div class="directory-tab">
      <CategoryForm edit={edit} />
      {categoryKinds.map((kind) => {
        const entries = categories.filter((c) => c.kind === kind);
        if (entries.length === 0) return null;
        const caption = categoryKindLabels[kind];
        return (
          <section key={kind} class="directory-section">
            <h2 class="directory-section-title">
              {caption}
              <Hint title={caption} text={sentence(categoryKindHints[kind])} />
            </h2>
            <Roving shape="grid" class="directory-list">
              {entries.map((c) => <CategoryLine key={c.id} category={c} edit={edit} run={run} />)}
            </Roving>
          </section>
        );
      })}
    </div>
  );
}

function CategoryForm({ edit }: { edit: SendEdit }) {
  const [name, setName] = useState('');
  const [kind, setKind] = useState<CategoryKind>('spending');
  const trimmed = name.trim();
  return (
    <AddForm
      ready={trimmed !== ''}
      onAdd={() => edit({ op: 'add_category', name: trimmed, kind })}
      onAdded={() => setName('')}
      hint={
        <Hint
          title="Правила категорий"
          text={`${RULE_HELP} Операции без правила — «Прочее»; у любой операции категорию можно выбрать вручную в ленте.`}
        />
      }
    >
      <Input
        class="directory-form-name"
        aria-label="Новая категория"
        placeholder="Новая категория, например «Дети»"
        value={name}
        onInput={(e) => setName(e.currentTarget.value)}
      />
      <KindSelect value={kind} onChange={setKind} />
    </AddForm>
  );
}

function CategoryLine({ category, edit, run }: { category: CategoryEntry; edit: SendEdit; run: Run }) {
  const { id, name, kind, code } = category;
  let count: ComponentChildren = 'нет операций';
  if (category.operations > 0) {
    // One inline box: the line around it may be a flex line.
    count = (
      <span>
        <CountOf n={category.operations} noun={nouns.operation} />
        {category.manual > 0 && <>{', вручную '}<Count n={category.manual} /></>}
      </span>
    );
  }
  return (
    <div class="directory-category" data-category={name} data-list-row>
      <div class="directory-category-main">
        <div class="directory-category-head">
          <InlineEdit value={name} label="Переименовать" onSave={(next) => edit({ op: 'update_category', id, name: next, kind })} />
          {code !== null && (
            <Tooltip title="Системная категория" text="Расчёты узнают её по коду: переименовать можно, удалить нельзя.">
              <Badge>системная</Badge>
            </Tooltip>
          )}
        </div>
        <div class="directory-dim">{count}</div>
        <AliasChips
          aliases={category.rules}
          noun="правило"
          placeholder="текст, re:шаблон, mcc:5411"
          onAdd={(pattern) => edit({ op: 'add_category_rule', category: id, pattern })}
          onDelete={(rule) => run({ op: 'delete_category_rule', id: rule }, ofName(name))}
        />
      </div>
      <div class="directory-category-side">
        {code === OWN_CODE ? (
          <span class="directory-dim">
            без пары
            <Hint title="Без пары" text="Деньги ушли на свой счёт без выписок: не трата и не доход." />
          </span>
        ) : (
          <>
            <KindSelect value={kind} disabled={code !== null} onChange={(next) => run({ op: 'update_category', id, name, kind: next })} />
            {code !== null && <span class="directory-category-spacer" />}
            {code === null && (
              <ConfirmButton
                variant="ghost"
                size="icon"
                icon="trash"
                aria-label="Удалить категорию"
                title="Удалить категорию"
                onConfirm={() => run({ op: 'delete_category', id }, quoted(name))}
              />
            )}
          </>
        )}
      </div>
    </div>
  );
}
