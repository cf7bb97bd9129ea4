#!/usr/bin/env python3
"""Fills the English translation after lupdate: the Chinese texts from the
table below, and the typos of the written English texts. Texts neither
Chinese nor misspelt stay untranslated, so the source text is shown.
Run: lupdate ... -ts voltaryx_en.ts && ./fill_en.py voltaryx_en.ts"""
import re
import sys
import xml.etree.ElementTree as ET

CHINESE = {
    '项  目': 'Item',
    '当 前 值': 'Present value',
    '调    整    倍    数': 'Adjustment multiple',
    '电压调整': 'Voltage',
    '调整': 'Adjust',
    '充电电流': 'Charge current',
    '充电失调': 'Charge offset',
    '放电电流': 'Discharge current',
    '放电失调': 'Discharge offset',
    '增大': 'Increase',
    '减小': 'Decrease',
    '启动最小电流充电': 'Charge at minimum current',
    '启动最小电流放电': 'Discharge at minimum current',
    '启动最大电流充电': 'Charge at maximum current',
    '启动最大电流放电': 'Discharge at maximum current',
    '停止充电': 'Stop charging',
    '停止放电': 'Stop discharging',
    '通道选择': 'Select channel',
    '保存数据': 'Save data',
    '退出': 'Quit',
    '当前通道': 'Current channel',
    '日志已打开!': 'Logging is on!',
    '日志已关闭!': 'Logging is off!',
    '请输入《通道设置界面》登录密码 !': 'Please enter the password of the channel number window!',
    '请输入《数据校准界面》登录密码 !': 'Please enter the password of the calibration window!',
    '警告': 'Warning',
    '设置最大通道号失败，请输入1-99之间的整数!': 'Setting the channel count failed: please enter a whole number from 1 to 99!',
    '设置失败，重新输入30-65000之间的整数，建议输入50-500之间的数值！':
        'Setting failed: please enter a whole number from 30 to 65000; 50 to 500 is recommended!',
    '输入密码错误，请重新输入!': 'Wrong password, please enter it again!',
    '请确保电脑时钟是正确的！！！': 'Make sure the computer clock is right!!!',
    '同步结果：': 'Result:',
    '同步时间': 'Sync time',
    '取消': 'Cancel',
    '同步时间失败!': 'Time synchronisation failed!',
    '同步成功! ': 'Synchronised! ',
    '智能均衡': 'Intelligent balance',
    '集中': 'Central',
    '分路': 'Per channel',
    '选用功能': 'Function',
    '充电': 'charge',
    '放电': 'discharge',
    '循环': 'cycle',
    '均衡': 'balance',
    '电池类型': 'Battery type',
    '三元': 'NMC',
    '铁锂': 'LiFePO4',
    '电池容量': 'Battery capacity',
    'click Yes，Confirm to exit the software？': 'Click Yes to confirm leaving the software.',
    '注意事项': 'Notes',
    '1.通道号取值1-99范围内；\n': '1. Channel numbers are 1 to 99;\n',
    '设置通道：': 'Channel:',
    '新通道号：': 'New number:',
    '设置通道': 'Set number',
    '中文': 'Chinese',
    '自定义 06': 'custom 06',
    '自定义 08': 'custom 08',
    '自定义 012': 'custom 012',
}

TYPOS = [
    (r'\bupdata\b', 'update'),
    (r'\bseting\b', 'setting'),
    (r'\bchannal\b', 'channel'),
    (r'\bparamater\b', 'parameter'),
    (r'\bparamter\b', 'parameter'),
    (r'\bexcetion\b', 'exception'),
    (r'\bselet\b', 'select'),
]

CJK = re.compile('[\u3000-\u9fff\uff00-\uffef]')


def english(source):
    if source in CHINESE:
        return CHINESE[source]
    text = source
    for pattern, word in TYPOS:
        text = re.sub(pattern, word, text)
    return text if text != source else None


def main(path):
    tree = ET.parse(path)
    missing = []
    for message in tree.getroot().iter('message'):
        source = message.find('source').text or ''
        translation = message.find('translation')
        text = english(source)
        if text is None:
            if CJK.search(source):
                missing.append(source)
            translation.text = None
            translation.set('type', 'unfinished')
            continue
        translation.text = text
        translation.attrib.pop('type', None)
    tree.write(path, encoding='utf-8', xml_declaration=True)
    with open(path, 'r+', encoding='utf-8') as f:
        body = f.read().replace("<?xml version='1.0' encoding='utf-8'?>", '<?xml version="1.0" encoding="utf-8"?>\n<!DOCTYPE TS>', 1)
        f.seek(0)
        f.write(body if body.endswith('\n') else body + '\n')
        f.truncate()
    if missing:
        sys.exit('no English for: ' + ', '.join(missing))


if __name__ == '__main__':
    main(sys.argv[1])
