// The sidebar's sections, in their order.
import type { IconName } from '../components/icons';
import type { PageName } from './navigation';

export interface Section {
  page: Exclude<PageName, 'account'>;
  label: string;
  hint: string;
  icon: IconName;
}

export const sections: ReadonlyArray<Section> = [
  {
    page: 'overview', label: 'Обзор', icon: 'dashboard',
    hint: 'Главное за период: капитал, поступления и траты, крупные категории и что требует внимания.',
  },
  {
    page: 'feed', label: 'Лента', icon: 'list-numbered',
    hint: 'Все операции всех счетов по дням. Нажмите на операцию — подробности и категория.',
  },
  {
    page: 'analytics', label: 'Аналитика', icon: 'chart-columns',
    hint: 'Куда уходят деньги: траты и поступления по месяцам и категориям, капитал во времени.',
  },
  {
    page: 'distribution', label: 'Распределение', icon: 'chart-pie',
    hint: 'План для зарплаты: сколько отложить на обязательное, в конверты и в накопления.',
  },
  {
    page: 'invest', label: 'Инвестиции', icon: 'trend-up',
    hint: 'Портфель Т-Инвестиций: доходность против инфляции, купоны, ИИС.',
  },
  {
    page: 'tax', label: 'Налоги', icon: 'bank',
    hint: 'НДФЛ за год по факту: с зарплаты, процентов по вкладам и инвестиций.',
  },
  {
    page: 'statements', label: 'Выписки', icon: 'document',
    hint: 'Загрузить PDF-выписки или получить их из веб-версии Т-Банка; какие месяцы уже есть.',
  },
  {
    page: 'completeness', label: 'Полнота данных', icon: 'list-checks',
    hint: 'Каких выписок не хватает: пропуски между выписками и переводы без второй стороны.',
  },
  {
    page: 'directory', label: 'Справочник', icon: 'book-person',
    hint: 'Кто есть кто в выписках: счета, люди и организации, категории и их правила.',
  },
];
