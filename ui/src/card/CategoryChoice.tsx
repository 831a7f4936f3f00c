// The category of one operation on its card: chosen by hand, given back to the rules,
// made anew, or set for similar operations by a rule.
import { useCallback, useState } from 'preact/hooks';
import { api, errorText, useBooks, useLoad } from '../client';
import type { OpRow } from '../client/records';
import { Button, LinkButton } from '../components/Button';
import { Tooltip } from '../components/tooltip';
import { choosableCategories } from './categories';
import { CategorySelect } from './CategorySelect';
import { NewCategoryDialog } from './NewCategoryDialog';
import { RuleDialog } from './RuleDialog';

interface Shown {
  name: string;
  manual: boolean;
  byParty: boolean;
}

const asOpened = (op: OpRow): Shown => ({ name: op.category, manual: op.category_manual, byParty: op.category_party });

export const byRulesHint = 'Снять ручной выбор: категорию снова назначат правила справочника.';
export const byPartyHint =
  'Своей категории у стороны нет, правило не подошло — в итогах операция идёт под меткой стороны. В списке категорий её нет: выберите категорию или задайте её стороне в справочнике.';
export const similarHint =
  'Правило по тексту этой операции: справочник будет относить такие операции к категории сам — и прошлые, и новые.';

// Keyed by the operation on the card, so another operation starts it afresh.
export function CategoryChoice({ op }: { op: OpRow }) {
  const { changed } = useBooks();
  const [reloads, setReloads] = useState(0);
  const reloadCategories = useCallback(() => setReloads((n) => n + 1), []);
  const directory = useLoad(() => api.directory(), [op.id, reloads]);
  const categories = directory.data?.categories ?? [];
  const [shown, setShown] = useState<Shown>(() => asOpened(op));
  const [error, setError] = useState<unknown>(null);
  const [ruleOpen, setRuleOpen] = useState(false);
  const [createOpen, setCreateOpen] = useState(false);

  const chosen = shown.byParty ? null : categories.find((c) => c.name === shown.name)?.id ?? null;

  const setCategory = async (id: number | null) => {
    try {
      await api.editRegistry({ op: 'set_op_category', operation: op.id, category: id });
      const picked = id === null ? undefined : categories.find((c) => c.id === id);
      // Back to the rules: the name stays until the card is opened again.
      setShown(picked ? { name: picked.name, manual: true, byParty: false } : { ...shown, manual: false });
      setError(null);
      changed();
    } catch (e) {
      setError(e);
    }
  };

  const onUndone = useCallback(() => {
    setShown(asOpened(op));
    reloadCategories();
  }, [op, reloadCategories]);

  return (
    <div class="category-choice">
      <div class="category-choice-line">
        <CategorySelect
          class="category-choice-select"
          categories={choosableCategories(categories, op.income_side, chosen)}
          value={chosen}
          onChange={(id) => void setCategory(id)}
          onCreate={() => setCreateOpen(true)}
          emptyLabel={chosen === null ? shown.name || '—' : undefined}
        />
        {shown.manual && (
          <span class="category-choice-mark">
            {'выбрано вручную · '}
            <Tooltip title="По правилам" text={byRulesHint}>
              <LinkButton onClick={() => void setCategory(null)}>по правилам</LinkButton>
            </Tooltip>
          </span>
        )}
        {!shown.manual && shown.byParty && (
          <Tooltip title="Категория по стороне" text={byPartyHint}>
            <span class="category-choice-mark category-choice-dim">по стороне</span>
          </Tooltip>
        )}
      </div>
      <ErrorLine error={directory.error ?? error} />
      <Tooltip title="Категория для похожих" text={similarHint}>
        <Button size="sm" variant="ghost" icon="list-plus" class="category-choice-similar" onClick={() => setRuleOpen(true)}>
          Категория для похожих…
        </Button>
      </Tooltip>
      <RuleDialog open={ruleOpen} onOpenChange={setRuleOpen} op={op} categories={categories} chosen={chosen} onSaved={changed} />
      <NewCategoryDialog
        open={createOpen}
        onOpenChange={setCreateOpen}
        op={op}
        previousManual={shown.manual ? chosen : null}
        onCreated={(c) => {
          setShown({ name: c.name, manual: true, byParty: false });
          setError(null);
          reloadCategories();
          changed();
        }}
        onPartial={() => {
          reloadCategories();
          changed();
        }}
        onUndone={onUndone}
      />
    </div>
  );
}

function ErrorLine({ error }: { error: unknown }) {
  if (error === null || error === undefined) return null;
  return <p class="category-choice-error" role="alert">{errorText(error)}</p>;
}
