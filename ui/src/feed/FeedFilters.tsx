// The row above the feed: search, operation group, account and category.
import type { AccountRow, CategoryEntry, DirectoryParty } from '../client/records';
import { Button } from '../components/Button';
import { Input, Select } from '../components/controls';
import { Icon } from '../components/icons';
import { SegmentedControl } from '../components/SegmentedControl';
import { CategoryFilter } from './CategoryFilter';
import { accountCaption, groupChoiceOf, groupChoices, withCategory, withGroupChoice, type Filter } from './filter';

export interface FeedFiltersProps {
  filter: Filter;
  onChange: (filter: Filter) => void;
  accounts: ReadonlyArray<AccountRow>;
  categories: ReadonlyArray<CategoryEntry>;
  parties: ReadonlyArray<DirectoryParty>;
}

function SearchField({ text, onText }: { text: string; onText: (text: string) => void }) {
  return (
    <div class="feed-search">
      <Icon name="search" class="feed-search-icon" />
      <Input
        class="feed-search-input"
        aria-label="Поиск операций"
        placeholder="Текст, сторона, категория или сумма"
        value={text}
        onInput={(e) => onText(e.currentTarget.value)}
        onKeyDown={(e) => {
          if (e.key !== 'Escape' || text === '') return;
          // Emptying the search is all the key does: the side panel stays.
          e.preventDefault();
          e.stopPropagation();
          onText('');
        }}
      />
      {text !== '' && (
        <Button
          variant="ghost"
          size="icon"
          icon="x"
          class="feed-search-clear"
          aria-label="Очистить поиск"
          title="Очистить поиск"
          onClick={() => onText('')}
        />
      )}
    </div>
  );
}

export function FeedFilters({ filter, onChange, accounts, categories, parties }: FeedFiltersProps) {
  const choice = groupChoiceOf(filter);
  return (
    <div class="feed-filters">
      <SearchField text={filter.text} onText={(text) => onChange({ ...filter, text })} />
      <SegmentedControl
        label="Группа операций"
        value={choice}
        choices={groupChoices(filter)}
        onChange={(value) => onChange(withGroupChoice(filter, value))}
      />
      <Select
        class="feed-account"
        aria-label="Счёт"
        value={filter.account ?? ''}
        onChange={(e) => onChange({ ...filter, account: e.currentTarget.value || undefined })}
      >
        <option value="">Все счета</option>
        {accounts.map((a) => <option key={a.id} value={a.id}>{accountCaption(a)}</option>)}
      </Select>
      {choice !== 'salary' && (
        <CategoryFilter
          value={filter.category}
          categories={categories}
          parties={parties}
          onChange={(category) => onChange(withCategory(filter, category))}
        />
      )}
    </div>
  );
}
