<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru">
<context>
    <name>QAbstractFileIconProvider</name>
    <message>
        <source>Folder</source>
        <comment>All other platforms</comment>
        <translation>Папка</translation>
    </message>
    <message>
        <source>Drive</source>
        <translation>Диск</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>Неизвестный</translation>
    </message>
</context>
<context>
    <name>QGnomeTheme</name>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;ОК</translation>
    </message>
</context>
<context>
    <name>QPlatformTheme</name>
    <message>
        <source>OK</source>
        <translation>ОК</translation>
    </message>
</context>
<context>
    <name>Veltikan</name>
    <message>
        <source>Введите любое целое число от 0 до 10000000</source>
        <translation>Введите любое целое число от 0 до 10000000</translation>
    </message>
    <message>
        <source>Пьеса %1</source>
        <translation>Пьеса %1</translation>
    </message>
    <message>
        <source>Lost the sound device; looking for it again
(%1)</source>
        <translation>Звуковое устройство пропало; идёт поиск
(%1)</translation>
    </message>
    <message>
        <source>Cannot open the sound device: %1</source>
        <translation>Не удаётся открыть звуковое устройство: %1</translation>
    </message>
    <message>
        <source>Другое число…</source>
        <translation>Другое число…</translation>
    </message>
    <message>
        <source>Случайное число</source>
        <translation>Случайное число</translation>
    </message>
    <message>
        <source>Недавние</source>
        <translation>Недавние</translation>
    </message>
    <message>
        <source>Избранное</source>
        <translation>Избранное</translation>
    </message>
    <message>
        <source>Сохранить пьесу…</source>
        <translation>Сохранить пьесу…</translation>
    </message>
    <message>
        <source>Копировать число</source>
        <translation>Копировать число</translation>
    </message>
    <message>
        <source>В избранное</source>
        <translation>В избранное</translation>
    </message>
    <message>
        <source>Убрать из избранного</source>
        <translation>Убрать из избранного</translation>
    </message>
    <message>
        <source>Пауза</source>
        <translation>Пауза</translation>
    </message>
    <message>
        <source>Продолжить</source>
        <translation>Продолжить</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Сохранить</translation>
    </message>
    <message>
        <source>Отмена</source>
        <translation>Отмена</translation>
    </message>
    <message>
        <source>Сохранить пьесу</source>
        <translation>Сохранить пьесу</translation>
    </message>
    <message>
        <source>Папка:</source>
        <translation>Папка:</translation>
    </message>
    <message>
        <source>Имя файла:</source>
        <translation>Имя файла:</translation>
    </message>
    <message>
        <source>Тип файла:</source>
        <translation>Тип файла:</translation>
    </message>
    <message>
        <source>«%1» уже есть. Заменить?</source>
        <translation>«%1» уже есть. Заменить?</translation>
    </message>
    <message>
        <source>Заменить</source>
        <translation>Заменить</translation>
    </message>
    <message>
        <source>Сколько записать:</source>
        <translation>Сколько записать:</translation>
    </message>
    <message>
        <source>&amp;Вся пьеса (%1)</source>
        <translation>&amp;Вся пьеса (%1)</translation>
    </message>
    <message>
        <source>&amp;Минут:</source>
        <translation>&amp;Минут:</translation>
    </message>
    <message>
        <source>%1 сохраняется в «%2»
%3 из %4</source>
        <translation>%1 сохраняется в «%2»
%3 из %4</translation>
    </message>
    <message>
        <source>Не удалось сохранить «%1»: %2</source>
        <translation>Не удалось сохранить «%1»: %2</translation>
    </message>
    <message>
        <source>Остановить через…</source>
        <translation>Остановить через…</translation>
    </message>
    <message>
        <source>15 минут</source>
        <translation>15 минут</translation>
    </message>
    <message>
        <source>30 минут</source>
        <translation>30 минут</translation>
    </message>
    <message>
        <source>45 минут</source>
        <translation>45 минут</translation>
    </message>
    <message>
        <source>60 минут</source>
        <translation>60 минут</translation>
    </message>
    <message>
        <source>90 минут</source>
        <translation>90 минут</translation>
    </message>
    <message>
        <source>Не останавливать</source>
        <translation>Не останавливать</translation>
    </message>
    <message>
        <source>Остановится через %1</source>
        <translation>Остановится через %1</translation>
    </message>
    <message>
        <source>О пьесе…</source>
        <translation>О пьесе…</translation>
    </message>
    <message>
        <source>О пьесе</source>
        <translation>О пьесе</translation>
    </message>
    <message>
        <source>Длина цикла: %1</source>
        <translation>Длина цикла: %1</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Закрыть</translation>
    </message>
</context>
</TS>
